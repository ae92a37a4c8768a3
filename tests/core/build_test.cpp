// build_test.cpp -- the engine links and the record sizes hold.
#include <gtest/gtest.h>
#include "host/host.h"
#include "music/kit.h"

TEST(Build, SharedRecordSizes) {
    EXPECT_EQ(sizeof(RealModeRegs), 50u);
    EXPECT_EQ(sizeof(ModuleInfo), 48u);
}
