#pragma once

#include <cstddef>
#include <cstdint>

// AVX2 forms of the motion kernel. Call them only where
// MotionKernelSupported(EMotionKernel::Avx2) holds.
void LumaPixelsAvx2(const uint8_t* bgr, uint8_t* luma, std::size_t pixels);
// `cur` is a BGR frame (bytesPerPixel 3) or its luma (1); `examined` may be
// null (see CountErodedChanges).
std::size_t CountErodedAvx2(const uint8_t* cur, int bytesPerPixel, const uint8_t* refLuma,
                            int width, int height, uint64_t* maskRows, const uint64_t* examined);
