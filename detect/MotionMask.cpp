/*
 * Holds a camera's detection mask and fits it to the frame size. SetImage keeps only images that
 * are valid and ignore something, and Fit rebuilds the bit rows, the 255/0 plane and the examined
 * count only when the image or size changed. The free functions apply the mask plane by plane:
 * they mark ignored pixels changed before erosion, clear them after, and dim them for display.
 */
#include "detect/MotionMask.h"

#include "detect/MaskRows.h"
#include "detect/PlaneOps.h"

#include <bit>
#include <new>

void CMotionMask::SetImage(std::shared_ptr<const SMaskImage> image) {
    // Followed on every tick: the same image again costs nothing.
    if (image == m_image)
        return;
    if (image && (!image->IsValid() || !image->IgnoresAny()))
        image.reset();
    m_image = std::move(image);
    // Clearing the fitted pointer forces the next Fit to rebuild, even at the same size.
    m_fittedImage = nullptr;
}

bool CMotionMask::Fit(int width, int height) {
    if (!m_image || width <= 0 || height <= 0)
        return false;
    if (m_fittedImage == m_image.get() && width == m_width && height == m_height)
        return true;
    const SMaskImage& image = *m_image;
    const std::size_t words = MaskRowWords(width);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    try {
        m_rows.assign(words * static_cast<std::size_t>(height), 0);
        m_plane.assign(pixels, 0);
    } catch (const std::bad_alloc&) {
        m_fittedImage = nullptr;
        m_width = m_height = 0;
        return false;
    }
    m_examined = 0;
    for (int y = 0; y < height; ++y) {
        // Frames are stored bottom row first, the image top row first.
        const long long sy = static_cast<long long>(height - 1 - y) * image.height / height;
        const uint8_t* src = image.pixels.data() + static_cast<std::size_t>(sy) * image.width;
        uint8_t* plane = m_plane.data() + static_cast<std::size_t>(y) * width;
        uint64_t* row = m_rows.data() + static_cast<std::size_t>(y) * words;
        for (int x = 0; x < width; ++x) {
            // e.g. image width 640 onto frame width 320 maps frame column 5 to image column 10.
            const long long sx = static_cast<long long>(x) * image.width / width;
            if (src[sx] != SMaskImage::kIgnored) {
                plane[x] = kMaskSet;
                row[x / 64] |= uint64_t{1} << (x % 64);
            }
        }
        for (std::size_t w = 0; w < words; ++w)
            m_examined += static_cast<std::size_t>(std::popcount(row[w]));
    }
    m_fittedImage = m_image.get();
    m_width = width;
    m_height = height;
    return true;
}

void MarkIgnoredChanged(uint8_t* thresholded, const uint8_t* examined, std::size_t pixels) {
    // Since examined holds 255 or 0, its complement turns ignored pixels to 255 and leaves
    // examined ones as they are.
    for (std::size_t i = 0; i < pixels; ++i)
        thresholded[i] |= static_cast<uint8_t>(~examined[i]);
}

void KeepExamined(uint8_t* plane, const uint8_t* examined, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i)
        plane[i] &= examined[i];
}

void DimIgnored(uint8_t* bgr, const uint8_t* examined, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) {
        if (examined[i] == 0) {
            // Shifting each channel right by two keeps a quarter, e.g. 200 becomes 50.
            bgr[3 * i] >>= 2;
            bgr[3 * i + 1] >>= 2;
            bgr[3 * i + 2] >>= 2;
        }
    }
}

void ErodedChangeMaskMasked(const uint8_t* frameA, const uint8_t* frameB, const uint8_t* examined,
                            uint8_t* planeA, uint8_t* planeB, int width, int height) {
    const std::size_t pixels = PlanePixels(width, height);
    LumaPlane(frameA, planeA, width, height);
    LumaPlane(frameB, planeB, width, height);
    // The two planes are reused in place: planeB takes the difference, planeA the threshold, and
    // planeB the eroded result.
    AbsDiffPlane(planeA, planeB, planeB, width, height);
    ThresholdPlane(planeB, planeA, width, height);
    MarkIgnoredChanged(planeA, examined, pixels);
    ErodePlane(planeA, planeB, width, height);
    KeepExamined(planeB, examined, pixels);
}

double ExaminedPercent(std::size_t count, std::size_t examined) {
    // e.g. 30 changed among 600 examined gives 5.0.
    if (examined == 0 || count == 0)
        return 0.0;
    return static_cast<double>(count) * 100.0 / static_cast<double>(examined);
}
