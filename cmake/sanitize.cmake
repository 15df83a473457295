# AddressSanitizer and UndefinedBehaviorSanitizer over everything built after this point:
# the library, the show, the tests and the generators. Undefined behaviour ends the
# process at the first report, so a run that carries on has met none.
# Frame pointers keep the stacks of reports and leak suppressions whole.
add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
