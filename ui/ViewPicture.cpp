#include "ui/ViewPicture.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>

void CViewPicture::Take(const uint8_t* frame, SFrameSize size, int viewType, QSize area) {
    m_pending = false;
    m_area = area;
    if (size.width <= 0 || size.height <= 0 || area.isEmpty()) {
        return;
    }
    if (viewType != m_viewType) {
        // The indoor and outdoor pictures do not carry over into each other.
        m_motion.Reset();
        m_viewType = viewType;
    }
    if (!IsMotionView(viewType)) {
        m_highlighted = false;
        Draw(frame, size, viewType);
        return;
    }
    m_copy.assign(frame, frame + size.Bytes());
    m_copySize = size;
    m_pending = true;
}

void CViewPicture::Finish() {
    if (!m_pending) {
        return;
    }
    m_pending = false;
    // A camera that changed its size has nothing to compare with yet.
    if (!m_motion.Fit(m_copySize.width, m_copySize.height)) {
        return;
    }
    RenderView(m_motion, m_viewType, m_copy.data());
    m_highlighted = m_motion.Painted();
    Draw(m_copy.data(), m_copySize, m_viewType);
}

void CViewPicture::Reset() {
    m_motion.Reset();
    m_pending = false;
    m_highlighted = false;
    m_picture = QImage();
}

void CViewPicture::Draw(const uint8_t* frame, SFrameSize size, int viewType) {
    // The frame is wrapped, not copied: drawing it scaled into the view's
    // own picture is the one copy a refresh makes.
    const QImage wrapped(frame, size.width, size.height, size.width * 3, QImage::Format_BGR888);
    QSize pixels = QSize(size.width, size.height).scaled(m_area, Qt::KeepAspectRatio);
    pixels = pixels.expandedTo(QSize(1, 1));
    if (m_picture.size() != pixels) {
        m_picture = QImage(pixels, QImage::Format_RGB32);
    }
    m_picture.setDevicePixelRatio(1.0);
    QPainter painter(&m_picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Frames are stored bottom row first; "upside down" (1, 6) shows them
    // as stored, "mirrored" (2, 6) swaps left and right.
    const bool asStored = IsShownUpsideDown(viewType);
    const bool mirrored = IsMirrored(viewType);
    QTransform transform;
    transform.translate(mirrored ? pixels.width() : 0, asStored ? 0 : pixels.height());
    transform.scale(mirrored ? -1 : 1, asStored ? 1 : -1);
    painter.setTransform(transform);
    painter.drawImage(QRect(QPoint(0, 0), pixels), wrapped);
}
