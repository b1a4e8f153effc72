#include "files/FreeSpace.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(FreeSpaceTest, ThresholdComparison) {
    const struct {
        int64_t freeKB;
        int32_t thresholdMB;
        bool below;
    } cases[] = {
        {50 * 1024, 50, false},    // equal is not below
        {50 * 1024 - 1, 50, true}, // one KiB short
        {0, 0, false},             // a zero threshold never triggers
        {-1, 50, false},           // a failed query blocks nothing
        {-1, 0, false},
        // More than 4 TiB free must not read as nearly empty.
        {INT64_C(5) << 32, 50, false},
        {(INT64_C(4) << 30) + 10, 50, false},
        // A negative threshold from a damaged file counts as 0.
        {10, -5, false},
        {0, -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBelowThreshold(c.freeKB, c.thresholdMB), c.below)
            << c.freeKB << " KiB against " << c.thresholdMB << " MB";
}

TEST(FreeSpaceTest, RealVolumeAndFailedQuery) {
    CStatvfsFreeSpace volume;
    EXPECT_GT(volume.FreeKB("/tmp"), 0);
    EXPECT_GT(GetFreeSpaceKB(""), 0); // the working folder
    EXPECT_EQ(GetFreeSpaceKB("/no/such/folder/anywhere"), -1);
}

} // namespace
