#pragma once

#include "media/RiffFile.h"

#include <cstdint>
#include <vector>

// One input of a merge: a one-stream AVI file of our recorder, its headers
// read at the fixed offsets such a file has them, and where its frames lie.
struct SAviInput {
    uint32_t maxBytesPerSecond = 0;
    uint32_t flags = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t handler = 0;
    uint32_t frameRate = 0;
    uint32_t suggestedBuffer = 0;
    std::vector<uint8_t> format; // the whole "strf" chunk, at most 100 bytes
    uint64_t riffEnd = 0;
    // More follows the first RIFF (an extension list): the file cannot be
    // taken whole, only its first part.
    bool hasMore = false;

    bool SameStream(const SAviInput& o) const {
        return flags == o.flags && width == o.width && height == o.height && handler == o.handler &&
               frameRate == o.frameRate && format == o.format;
    }
};

// Checks and reads the headers; false for a file that is not such an AVI
// file, whose scale is 0 or whose stream format is over 100 bytes.
bool ReadAviInput(CRiffReader& file, SAviInput& in);

bool IsFrameChunk(uint32_t id);

// The data of the "movi" list: the frame chunks lie from `begin`, and the
// index follows `end`.
struct SMovie {
    uint64_t begin = 0;
    uint64_t end = 0;
};
bool FindMovie(CRiffReader& file, const SAviInput& in, SMovie& movie);

// The flags of the input's own index entries for frames, in frame order;
// empty for a file without an index (its writer died).
std::vector<uint32_t> IndexFlags(CRiffReader& file, const SAviInput& in, const SMovie& movie);

// The file's writer never finished it (the program died while recording): its
// RIFF or movie list size was never set, or no "idx1" index follows the
// frames. A finished file, ours or the merge's, has all three.
bool IsUnfinished(CRiffReader& file, const SAviInput& in, const SMovie& movie);
