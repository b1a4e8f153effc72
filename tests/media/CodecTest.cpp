/*
 * Tests the codec list and the lookups that go from a codec name, a handler code or a media-object
 * class id to an encoder. InstalledCodecs is checked against what the local ffmpeg offers,
 * ResolveCodecCodes against a small hand-made list, and FindEncoderForHandler, DmoFourccOf and
 * FindEncoderForDmo against fixed codes.
 */
#include "media/Codec.h"
#include "config/CameraData.h"
#include "config/FourCC.h"
#include "media/AviTestUtil.h"

#include <gtest/gtest.h>

namespace {

// This is the same class id the AviWriter test passes to SetDmo; DmoFourccOf must map it to WMV3.
const SClassId kWmv9{0x96B57CDD, 0x8966, 0x410C, {0xBB, 0x1F, 0xC9, 0x7E, 0xEA, 0x76, 0x5C, 0x04}};

// True if any installed codec has this handler, compared as packed FourCC values.
bool Listed(const char* handler) {
    for (const SCodecInfo& codec : InstalledCodecs()) {
        if (codec.handler == MakeFourCC(handler))
            return true;
    }
    return false;
}

TEST(CodecTest, TheListHoldsTheEncodersThatFitAnAviFile) {
    const std::vector<SCodecInfo>& codecs = InstalledCodecs();
    ASSERT_FALSE(codecs.empty());
    EXPECT_EQ(codecs[0].name, "Microsoft Video 1");
    EXPECT_EQ(codecs[0].handlerText, "MSVC");
    EXPECT_EQ(codecs[0].driver, "msvideo1");
    for (const char* handler : {"MJPG", "FMP4", "FFV1"})
        EXPECT_TRUE(Listed(handler)) << handler;
    // H264 must be listed exactly when ffmpeg offers libx264. The spaces around the name keep a
    // longer encoder name that begins with libx264 from counting.
    const bool x264 =
        RunCommand("ffmpeg -hide_banner -encoders").find(" libx264 ") != std::string::npos;
    EXPECT_EQ(Listed("H264"), x264);
    // Every entry must be a vidc codec whose name fits in 64 characters and whose handler text is
    // its handler code written out.
    for (const SCodecInfo& codec : codecs) {
        EXPECT_EQ(codec.type, MakeFourCC("vidc"));
        EXPECT_LE(codec.name.size(), 64u);
        EXPECT_EQ(codec.handlerText, FourCCText(codec.handler));
    }
}

TEST(CodecTest, NamesResolveToTheFirstExactMatchElseToMicrosoftVideo1) {
    const std::vector<SCodecInfo> codecs = {
        {"Motion JPEG", "MJPG", MakeFourCC("vidc"), MakeFourCC("MJPG"), "mjpeg"},
        {"Twin", "AAAA", MakeFourCC("vidc"), MakeFourCC("AAAA"), "a"},
        {"Twin", "BBBB", MakeFourCC("vidc"), MakeFourCC("BBBB"), "b"},
    };
    struct SCase {
        const char* name;
        const std::vector<SCodecInfo>* list;
        const char* type;
        const char* handler;
    } cases[] = {
        {"Motion JPEG", &codecs, "vidc", "MJPG"},
        {"motion jpeg", &codecs, "vids", "MSVC"},
        {"Twin", &codecs, "vidc", "AAAA"},
        {"Gone Codec", &codecs, "vids", "MSVC"},
    };
    // Names match exactly, case included. "motion jpeg" misses "Motion JPEG" and falls back to
    // vids and MSVC, like an unknown name; of the two "Twin" entries, the first (AAAA) wins.
    for (const SCase& c : cases) {
        uint32_t type = 0, handler = 0;
        ResolveCodecCodes(c.name, *c.list, type, handler);
        EXPECT_EQ(FourCCText(type), c.type) << c.name;
        EXPECT_EQ(FourCCText(handler), c.handler) << c.name;
    }
    uint32_t type = 0, handler = 0;
    // An empty list matches nothing, so the handler must come out as the fixed constant.
    ResolveCodecCodes("Motion JPEG", {}, type, handler);
    EXPECT_EQ(handler, 0x4356534Du);
}

TEST(CodecTest, HandlersFindTheirEncoderWhateverTheirCaseOrAlternativeCode) {
    struct SCase {
        const char* handler;
        const char* encoder;
    } cases[] = {{"MSVC", "msvideo1"}, {"msvc", "msvideo1"}, {"CRAM", "msvideo1"},
                 {"MJPG", "mjpeg"},    {"XVID", "mpeg4"},    {"divx", "mpeg4"},
                 {"FFV1", "ffv1"},     {"WMV2", "wmv2"}};
    // Lower-case and alternative handler codes find the same encoder: msvc and CRAM both give
    // msvideo1, and XVID and divx give mpeg4.
    for (const SCase& c : cases) {
        SEncoderChoice choice;
        ASSERT_TRUE(FindEncoderForHandler(MakeFourCC(c.handler), choice)) << c.handler;
        EXPECT_EQ(choice.encoder, c.encoder) << c.handler;
    }
    SEncoderChoice choice;
    // An unknown code finds nothing, and so does a zero code.
    EXPECT_FALSE(FindEncoderForHandler(MakeFourCC("ZZZZ"), choice));
    EXPECT_FALSE(FindEncoderForHandler(0, choice));

    EXPECT_EQ(DmoFourccOf(kWmv9), MakeFourCC("WMV3"));
    EXPECT_EQ(
        DmoFourccOf({0xD23B90D0, 0x144F, 0x46BD, {0x84, 0x1D, 0x59, 0xE4, 0xEB, 0x19, 0xDC, 0x59}}),
        MakeFourCC("WMV3"));
    // Several class ids may share one code, as two share WMV3 here. FindEncoderForDmo then picks
    // wmv2 for kWmv9 and fails for an unknown id.
    EXPECT_EQ(
        DmoFourccOf({0xF7FFE0A0, 0xA4F5, 0x44B5, {0x94, 0x9E, 0x15, 0xED, 0x2B, 0xC6, 0x6F, 0x9D}}),
        MakeFourCC("MSS2"));
    EXPECT_EQ(DmoFourccOf({}), 0u);
    ASSERT_TRUE(FindEncoderForDmo(kWmv9, choice));
    EXPECT_EQ(choice.encoder, "wmv2");
    EXPECT_FALSE(FindEncoderForDmo({1, 2, 3, {}}, choice));
}

} // namespace
