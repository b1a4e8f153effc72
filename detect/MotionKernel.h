#pragma once

#include "detect/MaskRows.h"

#include <cstddef>
#include <cstdint>

// The fast motion pipeline behind MotionRatio: exact luma, and a fused pass
// that differences, thresholds, erodes and counts while keeping only three
// rows of one-bit masks. Each kernel gives bit-identical results; the vector
// one is used when the CPU has it.
enum class EMotionKernel { Portable, Avx2 };

bool MotionKernelSupported(EMotionKernel kernel);

// The fastest kernel this CPU runs, chosen once.
EMotionKernel BestMotionKernel();

// Luma of `pixels` BGR pixels into `luma`; an unsupported kernel falls back
// to the portable one.
void LumaPixels(EMotionKernel kernel, const uint8_t* bgr, uint8_t* luma, std::size_t pixels);

// Counts the pixels of the width x height BGR frame `cur` whose luma differs
// from `refLuma` by 15 or more and whose whole 3 x 3 neighbourhood (clipped at
// the border) does too. `maskRows` holds 3 * MaskRowWords(width) words.
// `examined`, when given, holds height rows of MaskRowWords(width) words
// with a bit set for each examined pixel: ignored pixels are left out as if
// they lay outside the picture. Without it the unmasked pass runs as ever.
std::size_t CountErodedChanges(EMotionKernel kernel, const uint8_t* cur, const uint8_t* refLuma,
                               int width, int height, uint64_t* maskRows,
                               const uint64_t* examined = nullptr);

// The same for a current frame given as its luma (LumaPixels of the frame):
// the same count, without working the luma out again.
std::size_t CountErodedLumaChanges(EMotionKernel kernel, const uint8_t* curLuma,
                                   const uint8_t* refLuma, int width, int height,
                                   uint64_t* maskRows, const uint64_t* examined = nullptr);
