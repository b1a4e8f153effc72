#pragma once

#include "base/Frame.h"

#include <cstdint>
#include <ctime>
#include <string>

class CCameraData;
class QImage;

// The brand mark drawn with every caption, in the lower-right corner.
constexpr const char* kBrandMark = "Corvane";
constexpr const char* kBrandFamily = "Times New Roman";
constexpr int kBrandPixelSize = 24;
constexpr uint32_t kBrandArgb = 0xFFFF009B;

// Background styles of the caption boxes (m_textBkStyle).
enum ETextBackground {
    kTextBackgroundSolid = 0,
    kTextBackgroundTranslucent = 1,
    kTextBackgroundNone = 2
};

// The picture size of a size choice (a camera's m_snapshotSize or
// m_videoSize): 160 x 120, 320 x 240, 480 x 360 or 640 x 480 for 0..3; 0 x 0
// for any other value. Snapshots and videos are drawn on it.
SFrameSize PictureCanvasSize(int sizeChoice);

// The caption's first text: the camera name when shown, then the date in the
// user's long form and the time with seconds, as configured. UTF-8.
std::string CaptionText(const CCameraData& camera, const std::tm& now);

// Draws the camera's caption (name, date and time, message, each box in its
// own position, or one joined box when the message shares the date's
// position) and the brand mark onto `image` in place. The layout follows a
// canvas of `canvas` pixels (the snapshot's size, or the capture source's
// frame size for video); a canvas without pixels means the image's own size.
// Draws nothing at all when the caption and the message are both empty.
//
// Safe on any thread for different images once EnsureGuiApplication() has
// run; text boxes are measured once per thread and reused while the text,
// font and canvas stay the same, so per-frame calls cost little beyond the
// drawing itself.
void DrawOverlay(const CCameraData& camera, QImage& image, SFrameSize canvas, const std::tm& now);
