#pragma once
// Bytes the program holds on the heap right now, for leak checks that compare two moments.
//
// glibc's mallinfo2 only sees glibc's own arenas. AddressSanitizer replaces malloc, so in a
// sanitizer build mallinfo2 stays still whatever the code allocates and a check built on it
// could never fail; there the sanitizer's allocator is asked instead. Both figures count
// live user bytes exactly (glibc's with the per-thread cache off, see tests/CMakeLists.txt;
// ASan's freed blocks wait in its quarantine but are no longer counted).

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define DEMO_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DEMO_HEAP_FROM_SANITIZER 1
#endif
#endif

#ifdef DEMO_HEAP_FROM_SANITIZER
// Declared here because GCC ships no sanitizer/allocator_interface.h.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
inline std::size_t heap_in_use() { return __sanitizer_get_current_allocated_bytes(); }
#else
#include <malloc.h>
inline std::size_t heap_in_use() { return mallinfo2().uordblks; }
#endif
