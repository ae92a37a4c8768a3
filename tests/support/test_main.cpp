// test_main.cpp -- the test programs' entry and their build setting.
#include <gtest/gtest.h>
#include "core/screen.h"

// Tests start in the editing configuration; a test may flip it and must put it back.
std::uint8_t presentation_mode = 0;

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
