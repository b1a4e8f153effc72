#pragma once

#include <cstdint>

// The motion ratio written out plainly, one pass per step over whole planes,
// with the luma computed in double precision per pixel. It is slow on
// purpose: the fast kernel and the benchmarks are checked against it.

// trunc(0.0721 B + 0.7154 G + 0.2125 R) in double precision.
uint8_t LumaReference(uint8_t blue, uint8_t green, uint8_t red);

// Compares `cur` with `ref` (both width x height BGR frames) and returns the
// share of changed pixels in percent. `planeA` and `planeB` are work planes of
// width x height bytes; afterwards `planeB` holds the eroded 255/0 mask.
double MotionRatioReference(const uint8_t* cur, const uint8_t* ref, int width, int height,
                            uint8_t* planeA, uint8_t* planeB);

// The same with a detection mask: `examined` is a width x height plane, 0
// where the pixel is ignored. Ignored pixels count as changed before the
// erosion (as if outside the picture), are cleared after it, and the share
// is taken among the examined pixels.
double MotionRatioMaskedReference(const uint8_t* cur, const uint8_t* ref, const uint8_t* examined,
                                  int width, int height, uint8_t* planeA, uint8_t* planeB);
