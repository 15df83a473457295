# AddressSanitizer and UndefinedBehaviorSanitizer over everything built after this point:
# the library, the show, the tests and the generators. Undefined behaviour ends the
# process at the first report, so a run that carries on has met none.
# Frame pointers and debug information keep the stacks of reports and leak suppressions
# whole and give them file and line.
add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined -g)
# Debian's GCC drops its default --as-needed whenever a sanitizer is on; without it the show
# would name libraries (libstb, ...) that the shipped build does not.
add_link_options(-fsanitize=address,undefined LINKER:--as-needed)
