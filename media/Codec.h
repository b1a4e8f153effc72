#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SClassId;

// One video compressor offered for recordings: an encoder of the linked
// FFmpeg whose output fits an AVI file.
struct SCodecInfo {
    std::string name;        // the description the user picks by, at most 64 bytes
    std::string handlerText; // the handler code's four characters, unprintable ones as spaces
    uint32_t type = 0;       // "vidc"
    uint32_t handler = 0;    // e.g. "MSVC"
    std::string driver;      // the FFmpeg encoder's name (kept, not shown)
};

// The compressors present, in a fixed order, the default "Microsoft Video 1"
// first. An encoder missing from the linked FFmpeg is not listed.
const std::vector<SCodecInfo>& InstalledCodecs();

// How an encoder is driven: its FFmpeg name, the pixel layout it is fed and
// the options that make every frame a key frame of steady quality.
struct SEncoderChoice {
    std::string encoder;     // FFmpeg encoder name
    uint32_t handler = 0;    // the AVI stream handler written
    std::string pixelFormat; // FFmpeg pixel format name
    int quantiser = 0;       // fixed quantiser for the MPEG-style encoders, 0: their default
    std::vector<std::pair<std::string, std::string>> options; // private encoder options
};

// The encoder that records with handler code `handler` (matched without
// regard to case, with the usual alternative codes of the same format);
// false when no present encoder writes it.
bool FindEncoderForHandler(uint32_t handler, SEncoderChoice& choice);

// The output code of a media-object encoder class: "WMV3" for the two
// Windows Media Video classes, "MSS2" for the screen encoder, 0 for others.
uint32_t DmoFourccOf(const SClassId& classId);

// The encoder a media-object record is recorded with: FFmpeg has none of
// these encoders, so the three known classes record with its nearest,
// Windows Media Video 8 ("wmv2", handler "WMV2"). False for any other class.
bool FindEncoderForDmo(const SClassId& classId, SEncoderChoice& choice);

// The codes stored with a camera's codec name when its settings are saved:
// the type and handler of the first compressor whose description equals
// `name` exactly, else "vids" / "MSVC".
void ResolveCodecCodes(std::string_view name, const std::vector<SCodecInfo>& codecs, uint32_t& type,
                       uint32_t& handler);
