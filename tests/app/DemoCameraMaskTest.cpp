// The Demo Camera's crossing shape against a mask over its path: the shape is
// motion without the mask and none with it, on the camera's own pictures.
#include "capture/DemoCaptureSource.h"
#include "detect/DeviceFrames.h"
#include "detect/MotionDetector.h"
#include "detect/MotionMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The highest ratio of the crossing, each picture against the one before it
// crossed (the reference the dispatcher keeps while nothing moves).
double HighestRatioOfTheCrossing(int scene, std::shared_ptr<const SMaskImage> mask) {
    CDeviceFrames frames;
    EXPECT_TRUE(frames.Resize(kWidth, kHeight));
    frames.Mask().SetImage(std::move(mask));
    const int64_t start = CDemoCaptureSource::CrossingStartMs(scene);
    CDemoCaptureSource::RenderFrame(scene, start - 500, frames.CurFrame());
    frames.CopyCurrentToReference();
    double highest = 0;
    for (int64_t ms = start; ms < start + CDemoCaptureSource::kCrossingMs; ms += 100) {
        CDemoCaptureSource::RenderFrame(scene, ms, frames.CurFrame());
        highest = std::max(highest, MotionRatio(frames));
    }
    return highest;
}

TEST(DemoCameraMaskTest, AMaskOverTheShapesPathHidesItsCrossing) {
    // Scene 1's shape crosses rows 40 to 209 (top row first); the band is
    // ignored with a margin, the sky above and the ground below examined.
    auto band = std::make_shared<SMaskImage>(SMaskImage::Examined(kWidth, kHeight));
    for (int row = 32; row < 218; ++row) {
        std::fill_n(band->pixels.begin() + static_cast<std::ptrdiff_t>(row) * kWidth, kWidth,
                    SMaskImage::kIgnored);
    }
    const int threshold = 16; // the default sensitivity, "16%"
    EXPECT_GE(HighestRatioOfTheCrossing(1, nullptr), threshold);
    EXPECT_LT(HighestRatioOfTheCrossing(1, band), 1.0);

    // Only the sky ignored: the crossing is still seen.
    auto sky = std::make_shared<SMaskImage>(SMaskImage::Examined(kWidth, kHeight));
    std::fill_n(sky->pixels.begin(), 30 * kWidth, SMaskImage::kIgnored);
    EXPECT_GE(HighestRatioOfTheCrossing(1, sky), threshold);
}

} // namespace
