#pragma once

#include "base/Frame.h"

#include <cstdint>

// The detector's luma (Luma.h) of a decoded YUV picture, worked out from its
// planes without making its BGR: the colour conversion to BGR followed by the
// luma is one linear map, applied here in 16-bit fixed point. It agrees with
// the luma of the converted picture to within a level or two; the
// difference between two pictures, which detection measures, to about a level.
// Writes picture.width x picture.height bytes, bottom row first.
void LumaFromYuv(const SYuvPicture& picture, uint8_t* luma);
