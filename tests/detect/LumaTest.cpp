/*
 * Checks the luma conversion against the double-precision LumaReference: each supported kernel's
 * LumaPixels over all 2^24 colours and over every short run length and start offset, then the
 * scalar Luma and LumaReference against a fixed table of expected values.
 */
#include "DetectTestFrames.h"

#include "detect/Luma.h"
#include "detect/MotionKernel.h"
#include "detect/MotionReference.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class LumaKernelTest : public ::testing::TestWithParam<EMotionKernel> {};

// Every one of the 2^24 colours, one blue value at a time.
TEST_P(LumaKernelTest, MatchesDoublePrecisionForEveryColour) {
    std::vector<uint8_t> bgr(65536 * 3);
    std::vector<uint8_t> luma(65536);
    std::size_t mismatches = 0;
    for (int blue = 0; blue < 256; ++blue) {
        // Green is the low byte of i and red the high byte, so the 65536 pixels of one pass cover
        // every green and red pair for the current blue.
        for (int i = 0; i < 65536; ++i) {
            bgr[3 * i] = static_cast<uint8_t>(blue);
            bgr[3 * i + 1] = static_cast<uint8_t>(i & 0xFF);
            bgr[3 * i + 2] = static_cast<uint8_t>(i >> 8);
        }
        LumaPixels(GetParam(), bgr.data(), luma.data(), luma.size());
        for (int i = 0; i < 65536; ++i) {
            const uint8_t expected = LumaReference(bgr[3 * i], bgr[3 * i + 1], bgr[3 * i + 2]);
            // Only the first five mismatches are reported, but all of them are counted, so the
            // final check still gives the total.
            if (luma[i] != expected && ++mismatches <= 5)
                ADD_FAILURE() << "B=" << blue << " G=" << (i & 0xFF) << " R=" << (i >> 8) << ": "
                              << int(luma[i]) << " != " << int(expected);
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

// Runs that end in every position of a vector block, at every alignment.
TEST_P(LumaKernelTest, HandlesEveryLengthAndOffset) {
    const auto pair = RandomFramePair(200, 1, 7);
    for (std::size_t offset = 0; offset < 4; ++offset) {
        // n steps by 1 below 70 and by 29 after that; n + offset <= 197 keeps each run inside the
        // 200-pixel row, so offset 3 runs up to 194 pixels.
        for (std::size_t n = 0; n + offset <= 197; n += n < 70 ? 1 : 29) {
            // The extra element is preset to 0xAB as a guard, so a kernel that writes a full
            // vector block past n pixels is caught below.
            std::vector<uint8_t> luma(n + 1, 0xAB);
            LumaPixels(GetParam(), pair.ref.data() + 3 * offset, luma.data(), n);
            for (std::size_t i = 0; i < n; ++i) {
                const uint8_t* p = pair.ref.data() + 3 * (offset + i);
                ASSERT_EQ(luma[i], LumaReference(p[0], p[1], p[2])) << "n=" << n << " i=" << i;
            }
            EXPECT_EQ(luma[n], 0xAB) << "wrote past " << n << " pixels";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, LumaKernelTest, ::testing::ValuesIn(SupportedKernels()),
                         [](const auto& info) { return KernelName(info.param); });

TEST(LumaTest, TruncatesTheDoubleSumIncludingItsRoundingDips) {
    struct SCase {
        uint8_t b, g, r, luma;
    };
    // Each case is checked against both LumaReference and Luma, so the two must agree with this
    // table and with each other.
    const SCase cases[] = {
        {0, 0, 0, 0},    {255, 255, 255, 255}, {255, 0, 0, 18},      {0, 255, 0, 182},
        {0, 0, 255, 54}, {100, 100, 100, 100}, {233, 233, 233, 232}, // sum 233 lands below
        {3, 3, 163, 36}, {254, 4, 178, 58},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LumaReference(c.b, c.g, c.r), c.luma)
            << int(c.b) << "," << int(c.g) << "," << int(c.r);
        EXPECT_EQ(Luma(c.b, c.g, c.r), c.luma);
    }
}

} // namespace
