// Stream pictures reach the detector as luma worked out from the decoder's
// planes, and are made into BGR only when something looks at them.
#include "capture/BgrConverter.h"
#include "capture/CaptureErrors.h"
#include "capture/FfmpegCaptureSource.h"
#include "detect/DeviceFrames.h"
#include "detect/MotionDetector.h"
#include "detect/MotionKernel.h"
#include "detect/YuvLuma.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// A camera-like scene, BGR top row first: textured gradients, sensor noise,
// a few coloured objects, and a box whose left edge is at `boxX`.
std::vector<uint8_t> Scene(int width, int height, int boxX, unsigned seed) {
    std::vector<uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
    std::mt19937 noise(seed);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &bgr[(static_cast<std::size_t>(y) * width + x) * 3];
            int b = 40 + 120 * x / width + ((x / 7 + y / 5) % 3) * 12;
            int g = 60 + 100 * y / height + ((x * y) % 17);
            int r = 90 + 60 * (x + y) / (width + height);
            if (x > width / 2 && y > height / 2) { // a red door and a green lawn
                r = 200, g = 40, b = 30;
            } else if (y > height * 3 / 4) {
                r = 40, g = 160, b = 50;
            }
            if (x >= boxX && x < boxX + width / 6 && y > height / 4 && y < height / 2) {
                r = 230, g = 220, b = 60; // the moving box
            }
            const int n = grain(noise);
            p[0] = static_cast<uint8_t>(std::clamp(b + n, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(g + n, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(r + n, 0, 255));
        }
    }
    return bgr;
}

// The scene as a decoder would give it, in `format`.
FramePtr Decoded(const std::vector<uint8_t>& bgr, int width, int height, AVPixelFormat format) {
    FramePtr frame(av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = format;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    bool fullRange = false;
    const auto plain = static_cast<AVPixelFormat>(PlainPixelFormat(format, fullRange));
    SwsContext* to = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, plain,
                                    SWS_BILINEAR, nullptr, nullptr, nullptr);
    int* inv = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    sws_getColorspaceDetails(to, &inv, &srcRange, &table, &dstRange, &brightness, &contrast,
                             &saturation);
    sws_setColorspaceDetails(to, inv, srcRange, table, fullRange ? 1 : 0, brightness, contrast,
                             saturation);
    const uint8_t* src[4] = {bgr.data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {width * 3, 0, 0, 0};
    sws_scale(to, src, srcStride, 0, height, frame->data, frame->linesize);
    sws_freeContext(to);
    return frame;
}

// The luma the detector had from this picture before: converted, then weighed.
std::vector<uint8_t> LumaOfConverted(const AVFrame* frame) {
    const SFrameSize size{frame->width, frame->height};
    std::vector<uint8_t> bgr(size.Bytes());
    CBgrConverter converter;
    EXPECT_TRUE(converter.Convert(frame, bgr.data(), size));
    std::vector<uint8_t> luma(bgr.size() / 3);
    LumaPixels(BestMotionKernel(), bgr.data(), luma.data(), luma.size());
    return luma;
}

std::vector<uint8_t> LumaOfPlanes(const AVFrame* frame) {
    SYuvPicture picture;
    EXPECT_TRUE(DescribeYuv(frame, picture));
    std::vector<uint8_t> luma(static_cast<std::size_t>(frame->width) * frame->height);
    LumaFromYuv(picture, luma.data());
    return luma;
}

std::size_t Changes(const std::vector<uint8_t>& cur, const std::vector<uint8_t>& ref, int width,
                    int height) {
    std::vector<uint64_t> rows(3 * MaskRowWords(width));
    return CountErodedLumaChanges(BestMotionKernel(), cur.data(), ref.data(), width, height,
                                  rows.data());
}

} // namespace

// The luma from the planes is the converted picture's to within a level or
// so, and the motion it shows is the same: for the formats streams and JPEG
// cameras send, at sizes with and without odd edges.
TEST(StreamLuma, FromThePlanesMatchesTheConvertedPicture) {
    struct Case {
        AVPixelFormat format;
        int width;
        int height;
    };
    for (const Case c : {Case{AV_PIX_FMT_YUV420P, 640, 480}, Case{AV_PIX_FMT_YUVJ420P, 640, 480},
                         Case{AV_PIX_FMT_YUVJ422P, 320, 240}, Case{AV_PIX_FMT_YUV444P, 160, 120},
                         Case{AV_PIX_FMT_YUV420P, 333, 201}}) {
        SCOPED_TRACE(std::string(av_get_pix_fmt_name(c.format)) + " " + std::to_string(c.width) +
                     "x" + std::to_string(c.height));
        const FramePtr before =
            Decoded(Scene(c.width, c.height, c.width / 8, 1), c.width, c.height, c.format);
        const FramePtr after =
            Decoded(Scene(c.width, c.height, c.width / 3, 2), c.width, c.height, c.format);
        const std::vector<uint8_t> convertedBefore = LumaOfConverted(before.get());
        const std::vector<uint8_t> convertedAfter = LumaOfConverted(after.get());
        const std::vector<uint8_t> planesBefore = LumaOfPlanes(before.get());
        const std::vector<uint8_t> planesAfter = LumaOfPlanes(after.get());

        // Odd sizes and unsubsampled chroma take the converter's general
        // path, which blends neighbouring chroma: a few colour edges differ.
        std::size_t far = 0;
        double total = 0;
        for (std::size_t i = 0; i < planesBefore.size(); ++i) {
            const int d = std::abs(planesBefore[i] - convertedBefore[i]);
            far += d > 3 ? 1 : 0;
            total += d;
        }
        const auto pixels = static_cast<double>(planesBefore.size());
        EXPECT_LT(static_cast<double>(far), 0.01 * pixels);
        EXPECT_LT(total / pixels, 1.2);

        const std::size_t converted = Changes(convertedAfter, convertedBefore, c.width, c.height);
        const std::size_t planes = Changes(planesAfter, planesBefore, c.width, c.height);
        ASSERT_GT(converted, 0u);
        EXPECT_NEAR(static_cast<double>(planes), static_cast<double>(converted),
                    0.02 * static_cast<double>(converted));
        EXPECT_EQ(Changes(planesBefore, planesBefore, c.width, c.height), 0u);
    }
}

// A stream camera's pictures reach the detector pending: measuring motion
// makes none of them, and the first look at one makes it, bottom row first.
TEST(StreamLuma, DetectionLeavesStreamPicturesUnmade) {
    SetYuvLuma(LumaFromYuv);
    CFfmpegCaptureSource source;
    ASSERT_EQ(source.OpenInput("color=c=red:s=64x48:r=25,"
                               "drawbox=x=0:y=0:w=64:h=24:c=blue:t=fill,format=yuv420p,realtime",
                               "lavfi"),
              1)
        << CaptureErrorText(source.LastError());
    CDeviceFrames frames;
    ASSERT_TRUE(frames.Resize(64, 48));
    SharedFrame first;
    SharedFrame second;
    SFrameSize size{0, 0};
    ASSERT_TRUE(WaitUntil([&] { return source.ShareNewest(first, size) == 1; }));
    ASSERT_TRUE(
        WaitUntil([&] { return source.ShareNewest(second, size) == 1 && second != first; }));
    source.Close();
    ASSERT_TRUE(first->IsPending());
    ASSERT_TRUE(frames.ShareCurrent(first));
    frames.CopyCurrentToReference();
    ASSERT_TRUE(frames.ShareCurrent(second));
    EXPECT_EQ(MotionRatio(frames), 0.0);
    EXPECT_TRUE(first->IsPending());
    EXPECT_TRUE(second->IsPending());

    // Red below blue: the bottom row comes first, in the luma and the picture.
    const std::vector<uint8_t>& bgr = second->Bytes();
    ASSERT_EQ(bgr.size(), size.Bytes());
    EXPECT_FALSE(second->IsPending());
    const auto near = [](int value, int expected) { return std::abs(value - expected) <= 12; };
    EXPECT_TRUE(near(bgr[0], 0) && near(bgr[1], 0) && near(bgr[2], 255));
    const std::size_t top = (47 * 64 + 30) * 3;
    EXPECT_TRUE(near(bgr[top], 255) && near(bgr[top + 1], 0) && near(bgr[top + 2], 0));
    std::vector<uint8_t> luma(64 * 48);
    LumaPixels(BestMotionKernel(), bgr.data(), luma.data(), luma.size());
    for (std::size_t i = 0; i < luma.size(); ++i) {
        ASSERT_LE(std::abs(luma[i] - second->luma[i]), 3) << "pixel " << i;
    }
    SetYuvLuma(nullptr);
}

// While somebody takes a camera's pictures (a view, a viewer), its reader
// makes them itself, off the taker's thread; once nobody does, they stay
// pending again.
TEST(StreamLuma, AWatchedCamerasReaderMakesItsPictures) {
    SetYuvLuma(LumaFromYuv);
    CFfmpegCaptureSource source;
    ASSERT_EQ(source.OpenInput("testsrc2=s=64x48:r=25,format=yuv420p,realtime", "lavfi"), 1)
        << CaptureErrorText(source.LastError());
    SharedFrame frame;
    SFrameSize size{0, 0};
    ASSERT_TRUE(WaitUntil([&] { return source.ShareNewest(frame, size) == 1; }));
    ASSERT_TRUE(frame->IsPending());
    // Watched: every picture is looked at as it comes.
    SharedFrame watched;
    EXPECT_TRUE(WaitUntil([&] {
        SharedFrame newest;
        if (source.ShareNewest(newest, size) != 1) {
            return false;
        }
        const bool made = !newest->IsPending() && !newest->WasRead();
        (void)newest->Bytes();
        if (made) {
            watched = newest;
        }
        return made;
    })) << "the reader makes the pictures of a watched camera";
    ASSERT_TRUE(watched);
    ASSERT_EQ(watched->luma.size(), 64u * 48u);
    // Nobody looks any more: a few pictures on, they are left pending again.
    EXPECT_TRUE(WaitUntil([&] {
        SharedFrame newest;
        return source.ShareNewest(newest, size) == 1 && newest->IsPending();
    }));
    source.Close();
    SetYuvLuma(nullptr);
}
