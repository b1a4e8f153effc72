#pragma once

#include "config/MaskImage.h"

#include <QLabel>
#include <QPoint>
#include <QRect>

#include <functional>

// The motion page's live picture with the camera's detection mask over it.
// Dragging with the left button marks a rectangle as ignored, with the
// right button as examined again; with the brush on, the pointer paints
// instead. Ignored regions show tinted red. The mask is kept upright,
// as the camera delivers its picture; a mirrored or upside-down preview is
// mapped back to it.
class CMaskEditor : public QLabel {
public:
    explicit CMaskEditor(QWidget* parent);

    // The mask to edit; an invalid one starts empty at the picture's size.
    void SetMask(const SMaskImage& mask);
    const SMaskImage& Mask() const { return m_mask; }
    // True when some pixel is ignored.
    bool HasMask() const { return m_mask.IsValid() && m_mask.IgnoresAny(); }

    // The picture shown is the frame oriented as the preview draws it.
    void SetOrientation(bool mirrored, bool upsideDown);
    // The frame size; an empty mask is made at this size.
    void SetFrameSize(int width, int height);

    void SetBrush(bool on) { m_brush = on; }
    void Clear();
    void Invert();
    // Marks the rectangle (in mask pixels, upright, corners included) as
    // ignored or examined.
    void MarkRect(const QRect& rect, bool ignored);

    // Called after every change of the mask.
    std::function<void()> m_changed;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Where the scaled picture lies in the widget.
    QRect PictureRect() const;
    // A widget point in mask pixels (upright), clamped to the mask.
    QPoint ToMask(QPoint widgetPoint) const;
    void EnsureMask();
    void Changed();

    SMaskImage m_mask;
    int m_frameWidth = 320;
    int m_frameHeight = 240;
    bool m_mirrored = false;
    bool m_upsideDown = false;
    bool m_brush = false;
    bool m_dragging = false;
    bool m_dragIgnores = true;
    QPoint m_dragStart;
    QPoint m_dragNow;
};
