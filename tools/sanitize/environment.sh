# Sourced by tools/sanitize/test.sh: how the sanitizer runtimes behave in every process the
# run starts (the build's test discovery, ctest, the tests' own children and the show).

sanitize_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# The fast, frame-pointer unwinder stays on for malloc stacks: the slow one
# (fast_unwind_on_malloc=0) deadlocks the show inside Mesa's llvmpipe threads.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Matched suppressions are not listed: the show's end-to-end tests require it to print nothing.
export LSAN_OPTIONS=suppressions=$sanitize_dir/lsan.supp:print_suppressions=0
