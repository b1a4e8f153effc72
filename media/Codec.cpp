/*
 * Turns a fixed table of video compressors into the ones the recorder offers and the settings it
 * records with. The first call to RowPresent, from InstalledCodecs or FindEncoderForHandler, tries
 * to open each row's encoder in the linked FFmpeg and caches the results for the process.
 * InstalledCodecs lists the rows that opened, and FindEncoderForHandler matches a stored handler
 * code to a row that opened and turns it into an SEncoderChoice through ChoiceOf.
 * FindEncoderForDmo sends the three known class IDs to that same lookup, and ResolveCodecCodes
 * maps a chosen description back to the codes that are stored.
 */
#include "media/Codec.h"

#include "base/StringUtil.h"
#include "config/ClassId.h"
#include "config/FourCC.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

#include <array>
#include <memory>

namespace {

// Alias slots that the table leaves unset hold null pointers, because a short brace list
// value-initialises the rest of the std::array. FindEncoderForHandler skips them.
struct SCodecRow {
    const char* description;
    const char* handler;
    const char* encoder;
    const char* pixelFormat;
    int quantiser;
    // Other handler codes of the same format, from files and settings made elsewhere.
    std::array<const char*, 4> aliases;
};

// Every frame is a key frame (so any file or cut of one plays from its first
// frame), B-frames are off, and the encoders without a rate control of their
// own get a fixed quantiser.
constexpr SCodecRow kCodecRows[] = {
    {"Microsoft Video 1", "MSVC", "msvideo1", "rgb555le", 0, {"CRAM", "WHAM"}},
    {"Motion JPEG", "MJPG", "mjpeg", "yuvj420p", 4, {}},
    {"MPEG-4 Visual", "FMP4", "mpeg4", "yuv420p", 4, {"XVID", "DIVX", "DX50", "MP4V"}},
    {"H.264", "H264", "libx264", "yuv420p", 0, {"X264", "AVC1"}},
    {"Windows Media Video 8", "WMV2", "wmv2", "yuv420p", 4, {}},
    {"FFV1 Lossless", "FFV1", "ffv1", "bgr0", 0, {}},
};

const SClassId kWmvClass1{
    0x96B57CDD, 0x8966, 0x410C, {0xBB, 0x1F, 0xC9, 0x7E, 0xEA, 0x76, 0x5C, 0x04}};
const SClassId kWmvClass2{
    0xD23B90D0, 0x144F, 0x46BD, {0x84, 0x1D, 0x59, 0xE4, 0xEB, 0x19, 0xDC, 0x59}};
const SClassId kScreenClass{
    0xF7FFE0A0, 0xA4F5, 0x44B5, {0x94, 0x9E, 0x15, 0xED, 0x2B, 0xC6, 0x6F, 0x9D}};

// EncoderOpens also uses this, so the probe passes the same private options to the encoder as a
// recording does.
SEncoderChoice ChoiceOf(const SCodecRow& row) {
    SEncoderChoice choice;
    choice.encoder = row.encoder;
    choice.handler = MakeFourCC(row.handler);
    choice.pixelFormat = row.pixelFormat;
    choice.quantiser = row.quantiser;
    // The encoder is a const char*, so it is compared as text through string_view rather than by
    // address.
    if (std::string_view(row.encoder) == "libx264")
        choice.options = {{"preset", "veryfast"}, {"tune", "zerolatency"}};
    return choice;
}

// Whether the linked FFmpeg has the encoder and it opens for a small frame.
bool EncoderOpens(const SCodecRow& row) {
    const AVCodec* codec = avcodec_find_encoder_by_name(row.encoder);
    if (codec == nullptr)
        return false;
    // The custom deleter frees the context on every return path, including a failed open.
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(
        avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
    if (!context)
        return false;
    // No frame is ever encoded here, so the size and time base only need to be acceptable to the
    // open. gop_size 1 matches the key-frame-only recording.
    context->width = 64;
    context->height = 48;
    context->time_base = {1, 9};
    // av_get_pix_fmt returns AV_PIX_FMT_NONE for a name it does not know.
    context->pix_fmt = av_get_pix_fmt(row.pixelFormat);
    context->gop_size = 1;
    context->thread_count = 1;
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : ChoiceOf(row).options)
        av_dict_set(&options, key.c_str(), value.c_str(), 0);
    // avcodec_open2 returns a negative code on failure. Any options the encoder did not use stay
    // in the dictionary, which the next line frees.
    const bool ok = avcodec_open2(context.get(), codec, &options) >= 0;
    av_dict_free(&options);
    return ok;
}

// Reads exactly four bytes, so `code` must hold at least four. If char is signed, bytes of 0x80
// and above are negative and fall under the first test, so they also become spaces.
std::string PrintableCode(const char* code) {
    std::string text(code, 4);
    for (char& c : text) {
        if (c < 0x20 || c > 0x7E)
            c = ' ';
    }
    return text;
}

bool RowPresent(std::size_t index) {
    static const std::vector<bool> present = [] {
        std::vector<bool> flags;
        // This sets FFmpeg's process-wide log level, which stays in force after the probes.
        av_log_set_level(AV_LOG_ERROR);
        for (const SCodecRow& row : kCodecRows)
            flags.push_back(EncoderOpens(row));
        return flags;
    }();
    // `index` must be below the number of table rows. Both callers loop over kCodecRows.
    return present[index];
}

} // namespace

const std::vector<SCodecInfo>& InstalledCodecs() {
    static const std::vector<SCodecInfo> codecs = [] {
        std::vector<SCodecInfo> list;
        for (std::size_t i = 0; i < std::size(kCodecRows); ++i) {
            if (!RowPresent(i))
                continue;
            const SCodecRow& row = kCodecRows[i];
            // Rows keep their table order and absent rows are skipped. For example, a present
            // "FFV1" row yields handlerText "FFV1", type "vidc" and driver "ffv1".
            list.push_back({std::string(row.description).substr(0, 64), PrintableCode(row.handler),
                            MakeFourCC("vidc"), MakeFourCC(row.handler), row.encoder});
        }
        return list;
    }();
    return codecs;
}

bool FindEncoderForHandler(uint32_t handler, SEncoderChoice& choice) {
    // Both sides are lowered before comparing. For example, a stored "divx" matches the "DIVX"
    // alias of the MPEG-4 row, and the choice then writes that row's own handler "FMP4" with
    // encoder "mpeg4".
    const std::string code = ToLowerAscii(FourCCText(handler));
    for (std::size_t i = 0; i < std::size(kCodecRows); ++i) {
        const SCodecRow& row = kCodecRows[i];
        bool match = code == ToLowerAscii(row.handler);
        for (const char* alias : row.aliases)
            match = match || (alias != nullptr && code == ToLowerAscii(alias));
        if (match && RowPresent(i)) {
            choice = ChoiceOf(row);
            return true;
        }
    }
    return false;
}

uint32_t DmoFourccOf(const SClassId& classId) {
    if (classId == kWmvClass1 || classId == kWmvClass2)
        return MakeFourCC("WMV3");
    if (classId == kScreenClass)
        return MakeFourCC("MSS2");
    return 0;
}

// Every recognised class records with the WMV2 row. This is still false when that row's encoder
// did not open.
bool FindEncoderForDmo(const SClassId& classId, SEncoderChoice& choice) {
    if (DmoFourccOf(classId) == 0)
        return false;
    return FindEncoderForHandler(MakeFourCC("WMV2"), choice);
}

void ResolveCodecCodes(std::string_view name, const std::vector<SCodecInfo>& codecs, uint32_t& type,
                       uint32_t& handler) {
    // The first entry whose name equals `name` exactly wins. A found entry gives type "vidc",
    // while the fallback below gives "vids".
    for (const SCodecInfo& codec : codecs) {
        if (codec.name == name) {
            type = codec.type;
            handler = codec.handler;
            return;
        }
    }
    // This fallback also applies to an empty `codecs` list.
    type = MakeFourCC("vids");
    handler = MakeFourCC("MSVC");
}
