// sanitizer_checks.h -- for the few fixed-geometry vector kernels whose masked AVX-512 loads and
// stores AddressSanitizer checks lane by lane (32 branches per access: a tenth of an editing
// frame under the sanitizers). Such a kernel is left uninstrumented and checks the ranges its
// accesses span instead (a whole buffer once a call where the loops' bounds are fixed, or each
// access's own lanes), which covers every byte any lane could reach. Nothing in other builds.
#pragma once
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define DEMO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DEMO_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(DEMO_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define CHECKED_BY_RANGE no_sanitize("address")
// Stops with AddressSanitizer's report when any byte of [p, p + bytes) is not addressable.
inline void check_range(const void* p, std::size_t bytes, bool is_write) {
    void* bad = __asan_region_is_poisoned(const_cast<void*>(p), bytes);
    if (bad) {
        __asan_report_error(__builtin_return_address(0), __builtin_frame_address(0), __builtin_frame_address(0), bad,
                            is_write ? 1 : 0, bytes);
    }
}
#else
#define CHECKED_BY_RANGE
inline void check_range(const void*, std::size_t, bool) {}
#endif
