#pragma once

#include "config/MaskImage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A camera's detection mask fitted to its frames. The image is shared (the
// detector and every view of the camera hold the same one); each holder
// fits it to its frame size once, when the size changes, scaling by nearest
// neighbour. Fitted, it is kept twice in frame row order (bottom row
// first): as one-bit rows for the fused motion count and as a 255/0 plane
// for the plane-by-plane views and the settings preview.
//
// Ignored pixels are taken as lying outside the picture: they neither count
// nor erode their examined neighbours away, and the ratio is the share of
// changed pixels among the examined ones.
class CMotionMask {
public:
    // A null image, or one that ignores nothing, is no mask.
    void SetImage(std::shared_ptr<const SMaskImage> image);
    const std::shared_ptr<const SMaskImage>& Image() const { return m_image; }

    // Fits the mask to width x height frames; true when it applies there
    // (an image that ignores something, and a valid size).
    bool Fit(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // MaskRowWords(width) words a row, height rows; a set bit is examined,
    // bits past the last pixel are clear.
    const uint64_t* Rows() const { return m_rows.data(); }
    // 255 examined, 0 ignored, width x height bytes.
    const uint8_t* Plane() const { return m_plane.data(); }
    std::size_t Examined() const { return m_examined; }

private:
    std::shared_ptr<const SMaskImage> m_image;
    const SMaskImage* m_fittedImage = nullptr;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint64_t> m_rows;
    std::vector<uint8_t> m_plane;
    std::size_t m_examined = 0;
};

// The plane steps a mask adds, over width x height pixels.
// Ignored pixels become changed (255) in a thresholded plane before the
// erosion, so that they do not erode their neighbours.
void MarkIgnoredChanged(uint8_t* thresholded, const uint8_t* examined, std::size_t pixels);
// Clears what lies on ignored pixels, after the erosion.
void KeepExamined(uint8_t* plane, const uint8_t* examined, std::size_t pixels);
// Darkens the ignored pixels of a BGR frame to a quarter, so that a view
// shows what is left out.
void DimIgnored(uint8_t* bgr, const uint8_t* examined, std::size_t pixels);

// The eroded change mask of two BGR frames with ignored pixels left out, as
// ErodedChangeMask (the result in `planeB`, 0 on ignored pixels).
void ErodedChangeMaskMasked(const uint8_t* frameA, const uint8_t* frameB, const uint8_t* examined,
                            uint8_t* planeA, uint8_t* planeB, int width, int height);

// Percentage of `count` among `examined` pixels; 0 when none is examined.
double ExaminedPercent(std::size_t count, std::size_t examined);
