#pragma once

#include "base/Frame.h"

#include <cstdint>
#include <vector>

// Frame sizes beyond these are refused before any memory is asked for: a
// driver, a stream or a setting that claims 65535 x 65535 would need 12 GB
// for one buffer. 8K video (7680 x 4320) still fits.
constexpr int kMaxFrameSide = 16384;
constexpr long long kMaxFramePixels = 8192LL * 8192;

// Positive, and within the bounds above.
bool FrameSizeAllowed(SFrameSize size);

// Makes buffer hold one frame of size (new bytes are zero). False, with the
// buffer as it was, when the size is refused or the memory cannot be had:
// a frame that does not fit in memory costs that frame, never the program.
bool TryResizeFrame(std::vector<uint8_t>& buffer, SFrameSize size);
