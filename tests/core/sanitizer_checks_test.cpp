// The range and bounds checks that stand in for AddressSanitizer's own in a few hot kernels: they
// must stop the program exactly when an access leaves what it may touch.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include "core/sanitizer_checks.h"

namespace {
#if defined(DEMO_ADDRESS_SANITIZER)
TEST(SanitizerChecks, RangesWithinTheirBufferPass) {
    const auto buffer = std::make_unique<std::uint8_t[]>(100);
    check_range(buffer.get(), 100, false);
    check_range(buffer.get() + 99, 1, true);
    const std::uint8_t* begin = buffer.get();
    const std::uint8_t* end = begin + 100;
    check_within(element_address(begin, 0), 100, begin, end);
    check_within(element_address(begin, 60), 40, begin, end);
    check_within(element_address(begin, 100), 0, begin, end);
}

TEST(SanitizerChecksDeathTest, RangesLeavingTheirBufferStop) {
    const auto buffer = std::make_unique<std::uint8_t[]>(100);
    const std::uint8_t* begin = buffer.get();
    // A smaller buffer vouched for inside the heap block: reaching past it stops even where the
    // memory is addressable.
    const std::uint8_t* end = begin + 64;
    EXPECT_DEATH(check_range(buffer.get(), 101, false), "heap-buffer-overflow");
    EXPECT_DEATH(check_range(buffer.get() - 1, 2, true), "heap-buffer-overflow");
    struct Case {
        std::ptrdiff_t first, bytes;
    };
    for (const Case c : {Case{64, 1}, Case{63, 2}, Case{-1, 1}, Case{-2, 10}, Case{0, 65}, Case{PTRDIFF_MAX / 2, 1}}) {
        SCOPED_TRACE(testing::Message() << c.first << " + " << c.bytes);
        EXPECT_DEATH(check_within(element_address(begin, c.first), std::size_t(c.bytes), begin, end), "AddressSanitizer");
    }
    // A length that wraps around the address space.
    EXPECT_DEATH(check_within(element_address(begin, 8), SIZE_MAX - 4, begin, end), "AddressSanitizer");
}
#else
TEST(SanitizerChecks, OnlyUnderAddressSanitizer) { GTEST_SKIP() << "the checks compile to nothing here"; }
#endif
}  // namespace
