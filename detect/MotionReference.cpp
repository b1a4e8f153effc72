/*
 * Computes the motion ratio in the plainest way. Each frame becomes a luma plane, the two planes
 * are differenced, the differences are thresholded at 15 into a 255/0 mask, and the mask is eroded
 * with a 3 x 3 minimum. The set pixels that remain are counted as a percentage. Both ratio
 * functions write into the caller's two work planes, so what those planes hold afterwards is part
 * of the result. The masked variant fuses these steps into two passes and divides by the examined
 * pixels instead of the whole picture.
 */
#include "detect/MotionReference.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

uint8_t LumaReference(uint8_t blue, uint8_t green, uint8_t red) {
    // The library is built with -ffp-contract=off, so this is three rounded
    // products and two rounded sums, left to right, on every machine.
    const double luma = 0.0721 * blue + 0.7154 * green + 0.2125 * red;
    // The three weights add up to 1, so the value stays within 0..255 and the cast truncates it,
    // for example 10.9 becomes 10.
    return static_cast<uint8_t>(luma);
}

double MotionRatioReference(const uint8_t* cur, const uint8_t* ref, int width, int height,
                            uint8_t* planeA, uint8_t* planeB) {
    // An empty or negative size returns 0 without touching any buffer.
    if (width <= 0 || height <= 0)
        return 0.0;
    // Multiplied in size_t so that large frames cannot overflow int.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);

    for (std::size_t i = 0; i < pixels; ++i)
        planeB[i] = LumaReference(ref[3 * i], ref[3 * i + 1], ref[3 * i + 2]);
    for (std::size_t i = 0; i < pixels; ++i)
        planeA[i] = LumaReference(cur[3 * i], cur[3 * i + 1], cur[3 * i + 2]);

    // The difference overwrites the reference luma in place; each index reads only its own two
    // values.
    for (std::size_t i = 0; i < pixels; ++i)
        planeB[i] = static_cast<uint8_t>(std::abs(int(planeA[i]) - int(planeB[i])));

    // The threshold goes into planeA so that the erosion can read planeA and write planeB, never
    // reading what it writes.
    for (std::size_t i = 0; i < pixels; ++i)
        planeA[i] = planeB[i] >= 15 ? 255 : 0;

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Starts at 255 and skips neighbours outside the picture, so a corner looks at only 4
            // pixels. A changed pixel survives only if every neighbour it has changed too, which
            // drops isolated specks.
            uint8_t low = 255;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    low = std::min(low, planeA[static_cast<std::size_t>(ny) * width + nx]);
                }
            }
            planeB[static_cast<std::size_t>(y) * width + x] = low;
        }
    }

    std::size_t count = 0;
    // The mask holds only 0 or 255, so this counts the 255s.
    for (std::size_t i = 0; i < pixels; ++i)
        count += planeB[i] >= 128 ? 1 : 0;

    if (count == 0)
        return 0.0;
    // For example, 40 set pixels in 320 x 240 = 76800 give 40 * 100 / 76800, about 0.052.
    return static_cast<double>(count) * 100.0 / static_cast<double>(pixels);
}

double MotionRatioMaskedReference(const uint8_t* cur, const uint8_t* ref, const uint8_t* examined,
                                  int width, int height, uint8_t* planeA, uint8_t* planeB) {
    if (width <= 0 || height <= 0)
        return 0.0;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < pixels; ++i) {
        const int a = LumaReference(cur[3 * i], cur[3 * i + 1], cur[3 * i + 2]);
        const int b = LumaReference(ref[3 * i], ref[3 * i + 1], ref[3 * i + 2]);
        // Ignored pixels are set so that they never erode away a change next to them, just as
        // skipped out-of-picture neighbours don't.
        planeA[i] = examined[i] == 0 || std::abs(a - b) >= 15 ? 255 : 0;
    }
    std::size_t count = 0;
    std::size_t examinedCount = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            uint8_t low = 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < width && ny < height)
                        low = std::min(low, planeA[static_cast<std::size_t>(ny) * width + nx]);
                }
            // After the minimum, ignored pixels are forced to 0, so they are never counted even
            // though they were set before.
            planeB[i] = examined[i] == 0 ? 0 : low;
            examinedCount += examined[i] != 0 ? 1 : 0;
            count += planeB[i] >= 128 ? 1 : 0;
        }
    }
    // With nothing examined, this returns 0 instead of dividing by zero.
    if (count == 0 || examinedCount == 0)
        return 0.0;
    // For example, 50 changed pixels among 1000 examined give 5.0.
    return static_cast<double>(count) * 100.0 / static_cast<double>(examinedCount);
}
