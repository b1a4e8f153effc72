/*
 * Validates an AVI's fixed-layout header and locates its movie list and index, using CRiffReader's
 * range reads, which come back null or false outside the file. ReadAviInput checks the chunk codes
 * at fixed offsets of the first 172 bytes, copies the header fields and the stream format into
 * SAviInput, and works out where the RIFF data ends. FindMovie, IndexFlags and IsUnfinished all
 * take that SAviInput. The last two also take the SMovie range that FindMovie finds, and look just
 * past its end for the idx1 chunk.
 */
#include "media/AviInput.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The stored stream format is at most 100 bytes, its header included.
constexpr uint32_t kMaxFormatBytes = 92;
// A size of all ones is treated like a missing one: the range runs to the end of the enclosing
// data.
constexpr uint32_t kSizeUnknown = 0xFFFFFFFF;

bool IsOneOf(uint32_t code, std::initializer_list<uint32_t> codes) {
    for (uint32_t c : codes) {
        if (code == c)
            return true;
    }
    return false;
}

} // namespace

bool IsFrameChunk(uint32_t id) {
    return id == RiffCode("00db") || id == RiffCode("00dc");
}

bool ReadAviInput(CRiffReader& file, SAviInput& in) {
    const uint8_t* h = file.At(0, 172);
    if (h == nullptr)
        return false;
    auto at = [h](int offset) { return ReadLe32(h + offset); };
    // The RIFF and LIST codes are accepted in either case. The file is refused unless its first
    // stream is video ('vids').
    if (!IsOneOf(at(0), {RiffCode("RIFF"), RiffCode("riff")}) ||
        !IsOneOf(at(8), {RiffCode("AVI "), RiffCode("avi "), RiffCode("AVIX"), RiffCode("avix")}) ||
        !IsOneOf(at(12), {RiffCode("LIST"), RiffCode("list")}) || at(20) != RiffCode("hdrl") ||
        at(24) != RiffCode("avih") || !IsOneOf(at(88), {RiffCode("LIST"), RiffCode("list")}) ||
        at(96) != RiffCode("strl") || at(100) != RiffCode("strh") || at(108) != RiffCode("vids") ||
        at(164) != RiffCode("strf"))
        return false;
    const uint32_t scale = at(128);
    const uint32_t formatSize = at(168);
    // A zero scale would divide by zero below. The cap keeps the copied format at 8 + 92 bytes.
    if (scale == 0 || formatSize > kMaxFormatBytes)
        return false;
    in.maxBytesPerSecond = at(36);
    in.flags = at(44);
    in.width = at(64);
    in.height = at(68);
    in.handler = at(112);
    // Integer division truncates, so a rate of 30000 with a scale of 1001 gives 29.
    in.frameRate = at(132) / scale;
    in.suggestedBuffer = at(144);
    const uint32_t riffSize = at(4);
    const uint8_t* format = file.At(164, 8 + formatSize);
    if (format == nullptr)
        return false;
    // The copy keeps the strf chunk's 8-byte id and size ahead of the format bytes.
    in.format.assign(format, format + 8 + formatSize);
    // A file whose writer never finished has no RIFF size yet: it runs to the end.
    const uint64_t declaredEnd = 8ull + riffSize;
    // With riffSize 1000 in a 600-byte file, declaredEnd is 1008, which is past the end, so
    // riffEnd becomes 600.
    in.riffEnd = riffSize == kSizeUnknown || riffSize == 0 || declaredEnd > file.Size()
                     ? file.Size()
                     : declaredEnd;
    in.hasMore = in.riffEnd + 8 <= file.Size();
    return true;
}

bool FindMovie(CRiffReader& file, const SAviInput& in, SMovie& movie) {
    uint64_t pos = 12;
    // The walk starts past "RIFF", its size and the form type. Each step skips an 8-byte header,
    // the body and a pad byte for odd sizes, in 64-bit arithmetic so a size near 4 GiB cannot
    // wrap.
    while (pos + 12 <= in.riffEnd) {
        const uint8_t* h = file.At(pos, 12);
        if (h == nullptr)
            return false;
        const uint32_t id = ReadLe32(h);
        const uint32_t size = ReadLe32(h + 4);
        if (IsOneOf(id, {RiffCode("LIST"), RiffCode("list")}) &&
            ReadLe32(h + 8) == RiffCode("movi")) {
            movie.begin = pos + 12;
            const uint64_t end = pos + 8 + uint64_t{size};
            // begin is just past the LIST header and "movi", at the first chunk; the end is
            // clipped to riffEnd.
            movie.end = size == kSizeUnknown || end > in.riffEnd ? in.riffEnd : end;
            return true;
        }
        pos += 8 + uint64_t{size} + (size & 1);
    }
    return false;
}

std::vector<uint32_t> IndexFlags(CRiffReader& file, const SAviInput& in, const SMovie& movie) {
    std::vector<uint32_t> flags;
    // The index is looked for right after the movie, at an even offset.
    const uint64_t at = movie.end + (movie.end & 1);
    uint32_t id = 0, size = 0;
    if (!file.ReadLe32At(at, id) || id != RiffCode("idx1") || !file.ReadLe32At(at + 4, size))
        return flags;
    const uint64_t count = std::min<uint64_t>(size, in.riffEnd - at - 8) / 16;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* e = file.At(at + 8 + 16 * i, 16);
        if (e == nullptr)
            break;
        // Only video frame chunks of stream 00 give an entry; their flags are the second field.
        if (IsFrameChunk(ReadLe32(e)))
            flags.push_back(ReadLe32(e + 4));
    }
    return flags;
}

bool IsUnfinished(CRiffReader& file, const SAviInput& in, const SMovie& movie) {
    uint32_t riffSize = 0, moviSize = 0, id = 0;
    // movie.begin - 8 is the movi LIST's size field; when either size is unreadable, the file
    // counts as finished.
    if (!file.ReadLe32At(4, riffSize) || !file.ReadLe32At(movie.begin - 8, moviSize))
        return false;
    if (riffSize == 0 || riffSize == kSizeUnknown || 8ull + riffSize > file.Size() ||
        moviSize == 0 || moviSize == kSizeUnknown)
        return true;
    const uint64_t at = movie.end + (movie.end & 1);
    // Otherwise the file is finished only when an idx1 header lies within the RIFF end.
    return at + 8 > in.riffEnd || !file.ReadLe32At(at, id) || id != RiffCode("idx1");
}
