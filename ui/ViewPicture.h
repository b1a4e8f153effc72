#pragma once

#include "base/Frame.h"
#include "detect/MotionView.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

// How one camera's frame becomes the picture of its view: turned, mirrored
// or motion-highlighted as its view type says, and scaled to fit. A frame
// is taken in two steps so that the camera's buffer is held no longer than a
// copy takes: Take() runs while the buffer is read, Finish() after. The
// orientation views draw straight from the buffer; the motion views copy it
// and work on the copy with this view's own previous picture.
class CViewPicture {
public:
    // Draws `frame` (frame layout, `size` pixels) scaled into `area` device
    // pixels, keeping its aspect, or, for a motion view, keeps a copy of it.
    void Take(const uint8_t* frame, SFrameSize size, int viewType, QSize area);
    // Highlights the kept copy and draws it; nothing for the other views.
    void Finish();
    // The camera's detection mask (null: none): the motion views darken what
    // it ignores and highlight nothing there.
    void SetMask(std::shared_ptr<const SMaskImage> mask) {
        m_motion.Mask().SetImage(std::move(mask));
    }
    // Another camera or no camera: the motion views start over.
    void Reset();

    // The last picture drawn shows motion painted in.
    bool Highlighted() const { return m_highlighted; }
    // The last picture drawn; null before the first.
    QImage& Picture() { return m_picture; }
    const QImage& Picture() const { return m_picture; }

private:
    void Draw(const uint8_t* frame, SFrameSize size, int viewType);

    QImage m_picture;
    QSize m_area;
    int m_viewType = 0;
    bool m_pending = false;
    bool m_highlighted = false;
    SFrameSize m_copySize;
    std::vector<uint8_t> m_copy;
    CMotionViewState m_motion;
};
