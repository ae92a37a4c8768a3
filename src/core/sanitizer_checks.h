// sanitizer_checks.h -- for the few hot kernels whose per-access checks cost more than the work:
// - code of fixed geometry: vector kernels whose masked AVX-512 loads and stores AddressSanitizer
//   checks lane by lane (32 branches per access: a tenth of an editing frame under the
//   sanitizers), and the scene's writers, which store every field at a fixed offset. Such code
//   (CHECKED_BY_RANGE) checks the ranges its accesses span instead (a whole buffer or record once
//   a call, or each access's own lanes), which covers every byte any access could reach;
// - loops that read where a table of offsets sends them (the ripple's pixels), where the checks
//   of both sanitizers on each address were four fifths of the loop. Such a loop
//   (CHECKED_BY_BOUNDS) works out the lowest and highest address it reads and checks that they
//   lie in the buffer it reads from, vouched for as a whole once a pass.
// Nothing in other builds.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define DEMO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DEMO_ADDRESS_SANITIZER 1
#endif
#endif

// The address of element `index` of `base` (which may lie outside its buffer), as a number: what
// check_within takes, so that a wrong address is caught rather than formed as a pointer.
template <class T>
std::uintptr_t element_address(const T* base, std::ptrdiff_t index) {
    return reinterpret_cast<std::uintptr_t>(base) + static_cast<std::uintptr_t>(index) * sizeof(T);
}

#if defined(DEMO_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define CHECKED_BY_RANGE no_sanitize("address")
#define CHECKED_BY_BOUNDS no_sanitize("address", "undefined")
// Stops with AddressSanitizer's report when any byte of [p, p + bytes) is not addressable.
inline void check_range(const void* p, std::size_t bytes, bool is_write) {
    void* bad = __asan_region_is_poisoned(const_cast<void*>(p), bytes);
    if (bad) {
        __asan_report_error(__builtin_return_address(0), __builtin_frame_address(0), __builtin_frame_address(0), bad,
                            is_write ? 1 : 0, bytes);
    }
}
// Whether the bytes [first, first + bytes) lie in [begin, end).
inline bool lies_within(std::uintptr_t first, std::size_t bytes, const void* begin, const void* end) {
    const auto low = reinterpret_cast<std::uintptr_t>(begin), high = reinterpret_cast<std::uintptr_t>(end);
    return first >= low && first <= high && bytes <= high - first;
}

// Stops with AddressSanitizer's report unless the bytes [first, first + bytes) lie in [begin, end).
inline void check_within(std::uintptr_t first, std::size_t bytes, const void* begin, const void* end) {
    if (!lies_within(first, bytes, begin, end)) {
        const auto low = reinterpret_cast<std::uintptr_t>(begin), high = reinterpret_cast<std::uintptr_t>(end);
        const std::uintptr_t bad = first < low || first > high ? first : high;
        __asan_report_error(__builtin_return_address(0), __builtin_frame_address(0), __builtin_frame_address(0),
                            reinterpret_cast<void*>(bad), 0, bytes);
    }
}
#else
#define CHECKED_BY_RANGE
#define CHECKED_BY_BOUNDS
inline void check_range(const void*, std::size_t, bool) {}
inline void check_within(std::uintptr_t, std::size_t, const void*, const void*) {}
#endif
