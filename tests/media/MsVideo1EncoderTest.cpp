/*
 * Tests CMsVideo1Encoder against FFmpeg. Pictures in 15-bit RGB are encoded by it and decoded
 * through the support helpers. The results are then compared pixel for pixel, by PSNR against
 * FFmpeg's own encoder, or, for a full recording, by orientation and mean error. The block-size
 * rule is tested through Fits.
 */
#include "media/MsVideo1Encoder.h"

#include "base/Frame.h"
#include "capture/DemoCaptureSource.h"
#include "support/MsVideo1Reference.h"

#include "media/AviTestUtil.h"
#include "media/MediaTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Rows are handed over width * 2 bytes apart, since each pixel is one 16-bit word.
std::vector<uint8_t> EncodeWithOurs(const SRgb555Picture& picture, int quality) {
    std::vector<uint8_t> bytes;
    CMsVideo1Encoder(quality).Encode(reinterpret_cast<const uint8_t*>(picture.pixels.data()),
                                     picture.width * 2, picture.width, picture.height, bytes);
    return bytes;
}

// Red goes in bits 10 to 14, green in 5 to 9 and blue in 0 to 4. Nothing is masked, so each value
// must be 0 to 31; for example, Rgb(1, 0, 0) is 0x0400.
uint16_t Rgb(int r, int g, int b) {
    return static_cast<uint16_t>((r << 10) | (g << 5) | b);
}

// Pictures the format holds exactly: at the highest quality FFmpeg's decoder
// must give each back pixel for pixel. Each tells a fault of its own: the
// block and row order, the flag bits, a colour word read as a skip code, the
// colour pair order in each quarter.
TEST(MsVideo1EncoderTest, PicturesTheFormatHoldsExactlyComeBackExactly) {
    struct SCase {
        const char* name;
        uint16_t (*pixel)(int x, int y);
    };
    const SCase cases[] = {
        {"one colour per block, each block its own",
         [](int x, int y) { return Rgb((x / 4) % 32, (y / 4) % 32, (x / 4 + y / 4) % 32); }},
        {"red level 1, whose one-colour word is a skip code",
         [](int, int) { return Rgb(1, 20, 7); }},
        {"red level 1 up to 7 in the top bits of the word",
         [](int x, int) { return Rgb(1 + (x / 4) % 7, 31, 31); }},
        {"two colours per block, in a pattern unlike its mirror",
         [](int x, int y) { return ((x * 7 + y * 3) % 5 < 2) ? Rgb(31, 0, 0) : Rgb(0, 0, 31); }},
        {"the block's last pixel alone in its colour",
         [](int x, int y) { return (x % 4 == 3 && y % 4 == 0) ? Rgb(9, 9, 9) : Rgb(30, 2, 5); }},
        {"two colours per quarter, eight per block",
         [](int x, int y) {
             // The quarter index, 0 to 3, is the 2x2 part of the 4x4 block. For example, x = 2 or
             // 3 with y = 0 or 1 gives quarter 1.
             const int quarter = (x / 2) % 2 + 2 * ((y / 2) % 2);
             // A checkerboard inside each quarter gives its two colours, and both colours change
             // with the quarter index, so no two quarters share a pair.
             const bool odd = (x + y) % 2 == 1;
             return odd ? Rgb(quarter * 7, 3, 31 - quarter) : Rgb(31, quarter * 5, quarter);
         }},
    };
    for (const SCase& c : cases) {
        // 32x24 is 8 by 6 blocks of 4x4.
        SRgb555Picture picture{32, 24, std::vector<uint16_t>(32 * 24)};
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x)
                picture.pixels[y * picture.width + x] = c.pixel(x, y);
        }
        // At quality 100, these pictures must come back without loss.
        const SRgb555Picture decoded =
            DecodeWithFfmpeg(EncodeWithOurs(picture, 100), picture.width, picture.height);
        ASSERT_EQ(decoded.pixels.size(), picture.pixels.size()) << c.name;
        EXPECT_EQ(decoded.pixels, picture.pixels) << c.name;
    }
}

// On the Demo Camera's scenes and on noise, every quality decodes, and the
// default keeps the picture at least as close as FFmpeg's own encoder.
TEST(MsVideo1EncoderTest, TheDefaultIsAtLeastAsCloseAsFfmpegsEncoder) {
    std::vector<uint8_t> frame(FrameBytes(kDefaultFrameWidth, kDefaultFrameHeight));
    std::vector<SRgb555Picture> pictures;
    // Each scene is rendered 1500 ms after its crossing start, at the default frame size.
    for (int scene = 1; scene <= CDemoCaptureSource::kSceneCount; ++scene) {
        CDemoCaptureSource::RenderFrame(scene, CDemoCaptureSource::CrossingStartMs(scene) + 1500,
                                        frame.data());
        pictures.push_back(ToRgb555(frame.data(), kDefaultFrameWidth, kDefaultFrameHeight));
    }
    // The fixed seed keeps the noise the same on every run, and the mask keeps the 15 colour bits.
    std::mt19937 random(7);
    SRgb555Picture noise{64, 48, std::vector<uint16_t>(64 * 48)};
    for (uint16_t& pixel : noise.pixels)
        pixel = static_cast<uint16_t>(random() & 0x7FFF);
    pictures.push_back(noise);

    for (const SRgb555Picture& picture : pictures) {
        // Qualities 0, 50 and 100 only need to decode to a full-size picture.
        for (int quality : {0, 50, 100}) {
            const SRgb555Picture decoded =
                DecodeWithFfmpeg(EncodeWithOurs(picture, quality), picture.width, picture.height);
            ASSERT_EQ(decoded.pixels.size(), picture.pixels.size()) << quality;
        }
        // At the default quality, PSNR must match or beat FFmpeg's encoder on the same picture.
        // Both figures are printed and stored as a test property.
        const double ours = Rgb555Psnr(
            picture, DecodeWithFfmpeg(EncodeWithOurs(picture, CMsVideo1Encoder::kDefaultQuality),
                                      picture.width, picture.height));
        const double theirs = Rgb555Psnr(
            picture, DecodeWithFfmpeg(EncodeWithFfmpeg(picture), picture.width, picture.height));
        EXPECT_GE(ours, theirs) << picture.width << "x" << picture.height;
        RecordProperty("psnr", std::to_string(ours) + " vs " + std::to_string(theirs));
        std::printf("PSNR ours %.2f dB, FFmpeg's %.2f dB\n", ours, theirs);
    }
}

// A recording in the default codec goes through our encoder: FFmpeg decodes
// every frame without a complaint, upright and close to what was recorded.
TEST(MsVideo1EncoderTest, RecordingsInTheDefaultCodecDecodeUpright) {
    CScratchFolder folder;
    const std::string path = folder / "msvc.avi";
    const SFrameSize size{160, 120};
    // Seed 1 gives frames made with seeds 1, 2 and 3, which the 1 + i below matches.
    ASSERT_TRUE(WriteTestAvi(path, size, 3, "MSVC", 1));
    EXPECT_EQ(DecodeErrors(path), "");
    const auto frames = DecodeFrames(path, size);
    ASSERT_EQ(frames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> stored = PatternFrame(size, 1 + i);
        const std::size_t row = static_cast<std::size_t>(size.width) * 3;
        // Each decoded sample is compared with the stored frame turned upright and with the frame
        // as stored. The two byte sums tell which orientation the file holds.
        long upright = 0, flipped = 0;
        for (int y = 0; y < size.height; ++y) {
            for (std::size_t x = 0; x < row; ++x) {
                const int decoded = frames[i][y * row + x];
                upright += std::abs(decoded - stored[(size.height - 1 - y) * row + x]);
                flipped += std::abs(decoded - stored[y * row + x]);
            }
        }
        // 160x120x3 is 57600 samples, so a mean below 8 needs an upright sum under 460800. The
        // upright sum must also be under a quarter of the flipped sum.
        const double perSample = double(upright) / double(stored.size());
        EXPECT_LT(perSample, 8.0) << "frame " << i;
        EXPECT_LT(upright * 4, flipped) << "frame " << i;
    }
}

TEST(MsVideo1EncoderTest, OnlySizesInWholeBlocksFit) {
    // A size fits only when both sides are nonzero multiples of 4: 322 and a height of 2 are not,
    // and 0x0 is refused.
    EXPECT_TRUE(CMsVideo1Encoder::Fits(320, 240));
    EXPECT_TRUE(CMsVideo1Encoder::Fits(4, 4));
    EXPECT_FALSE(CMsVideo1Encoder::Fits(322, 240));
    EXPECT_FALSE(CMsVideo1Encoder::Fits(320, 2));
    EXPECT_FALSE(CMsVideo1Encoder::Fits(0, 0));
}

} // namespace
