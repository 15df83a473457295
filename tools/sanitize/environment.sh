# Sourced by tools/sanitize/test.sh: how the sanitizer runtimes behave in every process the
# run starts (the build's test discovery, ctest, the tests' own children and the show).

sanitize_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The fast, frame-pointer unwinder stays on for malloc stacks: the slow one
# (fast_unwind_on_malloc=0) deadlocks the show inside Mesa's llvmpipe threads.
# intercept_tls_get_addr=0: the runtime of GCC 12 takes a dynamic TLS block that happens to
# start 16 bytes into a page for the header glibc before 2.25 put ahead of it, and reads an
# address and a size from the words there: a known fault, fixed in later runtimes, whose
# symptom is the one seen once at the end of a sanitized test of the show that had passed:
# the leak check's tracer dying of SIGSEGV at exit ("Tracer caught signal 11"). Leaks are
# still found without it (a block lost in a test program is reported).
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:abort_on_error=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Matched suppressions are not listed: the show's end-to-end tests require it to print nothing.
export LSAN_OPTIONS=suppressions=$sanitize_dir/lsan.supp:print_suppressions=0
