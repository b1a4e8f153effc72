#include "capture/IpCameraJpeg.h"
#include "base/Frame.h"
#include "support/TestJpeg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <turbojpeg.h>

namespace {

using Bytes = JpegBytes;

SBgr At(const Bytes& frame, int width, int height, int x, int y) {
    const std::uint8_t* p = &frame[(static_cast<std::size_t>(height - 1 - y) * width + x) * 3];
    return {p[0], p[1], p[2]};
}

void ExpectQuadrants(const Bytes& frame, int width, int height) {
    for (int qy = 0; qy < 2; ++qy) {
        for (int qx = 0; qx < 2; ++qx) {
            const SBgr got =
                At(frame, width, height, width / 4 + qx * width / 2, height / 4 + qy * height / 2);
            const SBgr want = kQuadrants[qy][qx];
            SCOPED_TRACE(testing::Message()
                         << "quadrant " << qx << "," << qy << " of " << width << "x" << height);
            EXPECT_NEAR(got.b, want.b, 24);
            EXPECT_NEAR(got.g, want.g, 24);
            EXPECT_NEAR(got.r, want.r, 24);
        }
    }
}

TEST(IpCameraJpegTest, StretchesToAnyFrameSizeBottomRowFirst) {
    const struct {
        int jpegWidth, jpegHeight, width, height;
    } cases[] = {
        {64, 48, 64, 48},      // same size
        {64, 48, 32, 24},      // shrink
        {64, 48, 320, 240},    // enlarge
        {1280, 960, 320, 240}, // decoder-side reduction
        {1000, 200, 320, 240}, // aspect changes
        {16, 16, 41, 29},      // small source, odd frame
    };
    for (const auto& c : cases) {
        const Bytes jpeg = QuadrantJpeg(c.jpegWidth, c.jpegHeight);
        ASSERT_FALSE(jpeg.empty());
        Bytes frame(FrameBytes(c.width, c.height), 0x5a);
        ASSERT_TRUE(DecodeJpegToFrame(jpeg.data(), jpeg.size(), frame.data(), c.width, c.height))
            << c.jpegWidth << "x" << c.jpegHeight;
        ExpectQuadrants(frame, c.width, c.height);
    }
}

TEST(IpCameraJpegTest, KeepsThePictureAtItsOwnSizeBottomRowFirst) {
    for (const SFrameSize own : {SFrameSize{64, 48}, SFrameSize{1280, 720}, SFrameSize{17, 9}}) {
        const Bytes jpeg = QuadrantJpeg(own.width, own.height);
        Bytes frame(7, 0x5a); // any buffer: it is resized to the picture
        SFrameSize size{0, 0};
        ASSERT_TRUE(DecodeJpegAtOwnSize(jpeg.data(), jpeg.size(), frame, size)) << own.width;
        EXPECT_EQ(size, own);
        ASSERT_EQ(frame.size(), own.Bytes());
        ExpectQuadrants(frame, own.width, own.height);
    }
    // Every pixel is the camera's: 1-pixel detail survives.
    const Bytes checker = CheckerJpeg(640, 480);
    Bytes frame;
    SFrameSize size{0, 0};
    ASSERT_TRUE(DecodeJpegAtOwnSize(checker.data(), checker.size(), frame, size));
    EXPECT_GT(NeighbourContrast(frame.data(), size.width, size.height), 200);
}

TEST(IpCameraJpegTest, GreyPicturesBecomeEqualChannels) {
    Bytes grey(16 * 16, 0);
    for (int i = 0; i < 16 * 16; ++i)
        grey[i] = static_cast<std::uint8_t>((i % 16) * 16);
    const Bytes jpeg = EncodeJpeg(grey, 16, 16, TJPF_GRAY, TJSAMP_GRAY);
    Bytes frame(FrameBytes(16, 16), 0);
    ASSERT_TRUE(DecodeJpegToFrame(jpeg.data(), jpeg.size(), frame.data(), 16, 16));
    for (std::size_t i = 0; i < frame.size(); i += 3) {
        EXPECT_EQ(frame[i], frame[i + 1]);
        EXPECT_EQ(frame[i], frame[i + 2]);
    }
    EXPECT_LT(At(frame, 16, 16, 0, 0).b, 24);
    EXPECT_GT(At(frame, 16, 16, 15, 0).b, 216);
}

TEST(IpCameraJpegTest, RefusesWhatIsNotAWholeJpegAndLeavesTheFrame) {
    const Bytes good = QuadrantJpeg(64, 48);
    Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes garbled = good;
    for (std::size_t i = garbled.size() / 2; i < garbled.size() - 2; ++i)
        garbled[i] = static_cast<std::uint8_t>(i * 7);
    // A valid header that claims 65000 x 65000 pixels must not be allocated.
    Bytes huge = good;
    for (std::size_t i = 0; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xff && huge[i + 1] == 0xc0) {
            huge[i + 5] = 0xfd;
            huge[i + 6] = 0xe8;
            huge[i + 7] = 0xfd;
            huge[i + 8] = 0xe8;
            break;
        }
    }
    // 16385 x 48: few pixels, but wider than any frame may be.
    Bytes wide = good;
    for (std::size_t i = 0; i + 8 < wide.size(); ++i) {
        if (wide[i] == 0xff && wide[i + 1] == 0xc0) {
            wide[i + 7] = 0x40;
            wide[i + 8] = 0x01;
            break;
        }
    }
    const std::string text = "<html>Not Found</html>";
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"text", Bytes(text.begin(), text.end())},
        {"marker only", {0xff, 0xd8}},
        {"cut in half", cut},
        {"garbled entropy data", garbled},
        {"absurd size", huge},
        {"too wide", wide},
    };
    for (const auto& c : cases) {
        Bytes frame(FrameBytes(32, 24), 0x5a);
        EXPECT_FALSE(DecodeJpegToFrame(c.data.data(), c.data.size(), frame.data(), 32, 24))
            << c.name;
        EXPECT_EQ(frame, Bytes(FrameBytes(32, 24), 0x5a)) << c.name;
        // At its own size too: refused, and the size stays as it was.
        SFrameSize size{3, 2};
        EXPECT_FALSE(DecodeJpegAtOwnSize(c.data.data(), c.data.size(), frame, size)) << c.name;
        EXPECT_EQ(size, (SFrameSize{3, 2})) << c.name;
    }

    Bytes frame(FrameBytes(32, 24), 0x5a);
    EXPECT_FALSE(DecodeJpegToFrame(good.data(), good.size(), frame.data(), 0, 24));
    EXPECT_FALSE(DecodeJpegToFrame(good.data(), good.size(), nullptr, 32, 24));
}

// A grey 8 x 8 progressive JPEG, written marker by marker, whose
// coefficients are all zero and sent in as many scans as the format allows:
// with successive approximation down from bit `topBit`, every coefficient
// takes topBit + 1 scans (64 scans at 0, 704 at 10). Every scan is valid, so
// only a limit on the number of scans refuses it.
Bytes ManyScanJpeg(int topBit) {
    Bytes jpeg = {0xff, 0xd8};
    auto segment = [&](std::uint8_t marker, const Bytes& body) {
        const std::size_t length = body.size() + 2;
        jpeg.insert(jpeg.end(), {0xff, marker, static_cast<std::uint8_t>(length >> 8),
                                 static_cast<std::uint8_t>(length & 0xff)});
        jpeg.insert(jpeg.end(), body.begin(), body.end());
    };
    Bytes quant = {0x00};
    quant.resize(65, 1);
    segment(0xdb, quant);
    segment(0xc2, {8, 0, 8, 0, 8, 1, 1, 0x11, 0}); // progressive, 8 x 8, one component
    // DC and AC tables with one code "0": DC difference 0, and end-of-block.
    Bytes table(18, 0);
    table[1] = 1;
    segment(0xc4, table);
    table[0] = 0x10;
    segment(0xc4, table);
    auto scan = [&](int first, int last, int high, int low) {
        segment(0xda,
                {1, 1, 0x00, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(last),
                 static_cast<std::uint8_t>(high << 4 | low)});
        jpeg.push_back(0x7f); // the one code bit "0", padded with ones
    };
    for (int k = 0; k < 64; ++k) {
        scan(k, k, 0, topBit);
        for (int bit = topBit; bit > 0; --bit)
            scan(k, k, bit, bit - 1);
    }
    jpeg.insert(jpeg.end(), {0xff, 0xd9});
    return jpeg;
}

TEST(IpCameraJpegTest, ProgressivePicturesDecodeUnlessTheyHaveTooManyScans) {
    // What a camera sends in progressive form decodes like any other.
    const Bytes quadrants = QuadrantJpeg(64, 48);
    Bytes pixels(FrameBytes(64, 48));
    tjhandle decoder = tjInitDecompress();
    ASSERT_EQ(tjDecompress2(decoder, quadrants.data(), quadrants.size(), pixels.data(), 64, 0, 48,
                            TJPF_BGR, 0),
              0);
    tjDestroy(decoder);
    tjhandle encoder = tjInitCompress();
    unsigned char* progressive = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(encoder, pixels.data(), 64, 0, 48, TJPF_BGR, &progressive, &size,
                          TJSAMP_444, 95, TJFLAG_PROGRESSIVE),
              0);
    const Bytes progressiveJpeg(progressive, progressive + size);
    tjFree(progressive);
    tjDestroy(encoder);
    Bytes frame(FrameBytes(32, 24), 0x5a);
    ASSERT_TRUE(
        DecodeJpegToFrame(progressiveJpeg.data(), progressiveJpeg.size(), frame.data(), 32, 24));
    ExpectQuadrants(frame, 32, 24);

    // One scan per coefficient is fine; hundreds would let a camera keep the
    // decoder busy for minutes with a crafted picture.
    const Bytes few = ManyScanJpeg(0);
    Bytes grey(FrameBytes(8, 8), 0x5a);
    ASSERT_TRUE(DecodeJpegToFrame(few.data(), few.size(), grey.data(), 8, 8));
    EXPECT_NEAR(grey[0], 128, 2);
    const Bytes many = ManyScanJpeg(10);
    grey.assign(FrameBytes(8, 8), 0x5a);
    EXPECT_FALSE(DecodeJpegToFrame(many.data(), many.size(), grey.data(), 8, 8));
    EXPECT_EQ(grey, Bytes(FrameBytes(8, 8), 0x5a));
}

} // namespace
