#pragma once

#include <cstddef>
#include <cstdint>

// The building blocks of motion detection and the motion views. Each works on
// whole planes of width x height bytes in frame row order (frames are BGR,
// three bytes a pixel). Outputs may be the same buffer as an input except
// where noted.

constexpr uint8_t kChangedLevel = 15; // a luma difference of this much is a change
constexpr uint8_t kMaskSet = 255;
constexpr int kChannelBlue = 0;
constexpr int kChannelGreen = 1;
constexpr int kChannelRed = 2;

std::size_t PlanePixels(int width, int height);

// Exact luma of each pixel of a BGR frame.
void LumaPlane(const uint8_t* bgr, uint8_t* luma, int width, int height);

void AbsDiffPlane(const uint8_t* a, const uint8_t* b, uint8_t* out, int width, int height);

// 255 where the value is kChangedLevel or more, else 0.
void ThresholdPlane(const uint8_t* in, uint8_t* out, int width, int height);

// Minimum / maximum over the 3 x 3 neighbourhood, neighbours outside the
// picture left out. `out` must not be `in`.
void ErodePlane(const uint8_t* in, uint8_t* out, int width, int height);
void DilatePlane(const uint8_t* in, uint8_t* out, int width, int height);

// Moves each background value one step towards the target value.
void MoveTowardsPlane(uint8_t* background, const uint8_t* target, int width, int height);

// Copies one channel (kChannelBlue, kChannelGreen, kChannelRed) out of a BGR
// frame, or back into it.
void TakeChannel(const uint8_t* bgr, int channel, uint8_t* plane, int width, int height);
void PutChannel(const uint8_t* plane, int channel, uint8_t* bgr, int width, int height);

void MaxPlane(const uint8_t* a, const uint8_t* b, uint8_t* out, int width, int height);

// What changed between two BGR frames, as the motion rule sees it: luma of
// each, absolute difference, threshold, 3 x 3 erosion. Uses both work planes;
// the 255/0 mask ends in `planeB`.
void ErodedChangeMask(const uint8_t* frameA, const uint8_t* frameB, uint8_t* planeA,
                      uint8_t* planeB, int width, int height);

// Raises one channel of a frame to a plane's values where they are higher:
// how the views paint a mask in.
void PaintChannelMax(uint8_t* bgr, int channel, const uint8_t* plane, int width, int height);

// Outline filter: the 3 x 3 kernel 0 -1 0 / -1 4 -1 / 0 -1 0 with neighbours
// outside the picture left out, the sum divided by the sum of the weights
// used when that is not 0, clamped to 0..255. `out` must not be `in`.
void EdgePlane(const uint8_t* in, uint8_t* out, int width, int height);

// Number of values of 128 or more.
std::size_t CountSet(const uint8_t* plane, int width, int height);

// Percentage of `count` in a width x height picture; 0 for an empty picture.
double ChangedPercent(std::size_t count, int width, int height);
