/*
 * Parses a WAV file's RIFF header chunk by chunk. The format chunk is checked and decoded into
 * SWavFormat, other chunks are skipped, and at the data chunk the sample byte count is fixed and
 * the stream is left at the first sample.
 */
#include "alerts/WavFile.h"

#include <array>
#include <cstring>

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool ReadBytes(std::istream& in, unsigned char* to, std::size_t count) {
    in.read(reinterpret_cast<char*>(to), static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(in.gcount()) == count;
}

// Rejects a format chunk shorter than 16 bytes, or shorter than 40 in the extensible form. It also
// requires blockAlign to equal channels times bytes per sample: 2 channels of 24 bits need 6.
bool ParseFmt(const unsigned char* fmt, uint32_t size, SWavFormat& format) {
    if (size < 16)
        return false;
    uint16_t tag = Le16(fmt);
    if (tag == kFormatExtensible) {
        if (size < 40)
            return false;
        tag = Le16(fmt + 24); // the sub-format GUID begins with the plain tag
    }
    format.isFloat = tag == kFormatFloat;
    format.channels = Le16(fmt + 2);
    format.sampleRate = static_cast<int>(Le32(fmt + 4));
    format.blockAlign = Le16(fmt + 12);
    format.bitsPerSample = Le16(fmt + 14);
    if (tag != kFormatPcm && tag != kFormatFloat)
        return false;
    const int bits = format.bitsPerSample;
    const bool bitsOk = format.isFloat ? (bits == 32 || bits == 64)
                                       : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    return bitsOk && format.channels >= 1 && format.channels <= 8 && format.sampleRate >= 1000 &&
           format.sampleRate <= 768000 && format.blockAlign == format.channels * bits / 8;
}

} // namespace

bool ReadWavHeader(std::istream& in, SWavFormat& format) {
    std::array<unsigned char, 12> riff{};
    // Only the two tags are checked; the four RIFF size bytes at offset 4 are ignored.
    if (!ReadBytes(in, riff.data(), riff.size()) || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
        std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    for (;;) {
        unsigned char chunk[8];
        if (!ReadBytes(in, chunk, sizeof chunk))
            return false;
        const uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Larger format chunks carry nothing playback needs past 40 bytes.
            if (size > 4096)
                return false;
            unsigned char fmt[4096];
            if (!ReadBytes(in, fmt, size) || !ParseFmt(fmt, size, format))
                return false;
            // RIFF chunks are padded to an even length, so an odd size is followed by one pad
            // byte.
            if (size & 1)
                in.seekg(1, std::ios::cur);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk that comes before any format chunk fails the whole file.
            if (!haveFormat)
                return false;
            const std::streampos start = in.tellg();
            in.seekg(0, std::ios::end);
            const std::streampos end = in.tellg();
            in.seekg(start);
            // The file end is measured so that a cut file is played only as far as it goes. For
            // example, 1000 bytes declared, 999 present and a blockAlign of 4 give dataBytes of
            // 999, then 996 after trimming to whole frames.
            if (!in || start < 0 || end < start)
                return false;
            const uint64_t held = static_cast<uint64_t>(end - start);
            format.dataBytes = size < held ? size : held;
            format.dataBytes -= format.dataBytes % static_cast<uint64_t>(format.blockAlign);
            return true;
        } else {
            in.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
            if (!in)
                return false;
        }
    }
}
