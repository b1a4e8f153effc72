/*
 * Lets the user edit a camera's motion-detection mask over the picture this label shows. A press
 * starts a drag whose points ToMask turns from widget pixels into upright mask pixels, undoing any
 * mirroring or flipping of the preview. On release the spanned rectangle is marked, or, with the
 * brush on, each move marks a square around the pointer. Every edit goes through MarkRect, Clear
 * or Invert, which call Changed to repaint and run the m_changed callback. paintEvent tints
 * ignored pixels over the picture and outlines the rectangle being dragged.
 */
#include "ui/MaskEditor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

// The brush's radius, in mask pixels per 100 pixels of the mask's width.
constexpr int kBrushPercent = 3;

// The rectangle with both points inside it, whichever way it was dragged
// (QRect::normalized() leaves the corners out when they are swapped).
QRect Spanned(QPoint a, QPoint b) {
    // Taking the minimum and maximum of each coordinate keeps both endpoints inside: a drag from
    // (10,8) to (4,2) gives corners (4,2) and (10,8), and QRect's inclusive right and bottom mean
    // MarkRect marks both pixels.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

} // namespace

CMaskEditor::CMaskEditor(QWidget* parent) : QLabel(parent) {
    // Without tracking, move events arrive only while a button is held; mouseMoveEvent also
    // ignores moves outside a drag.
    setMouseTracking(false);
    setCursor(Qt::CrossCursor);
    setToolTip("Drag to mark a region that motion detection ignores; drag with the right "
               "button to examine it again");
}

void CMaskEditor::SetMask(const SMaskImage& mask) {
    m_mask = mask;
    update();
}

void CMaskEditor::SetOrientation(bool mirrored, bool upsideDown) {
    m_mirrored = mirrored;
    m_upsideDown = upsideDown;
    update();
}

void CMaskEditor::SetFrameSize(int width, int height) {
    // A zero or negative size is ignored and the previous size (320x240 at first) stays, so
    // EnsureMask never builds an empty mask from it.
    if (width > 0 && height > 0) {
        m_frameWidth = width;
        m_frameHeight = height;
    }
}

void CMaskEditor::EnsureMask() {
    // Only an invalid mask is replaced; a valid mask keeps its own size even if the frame size
    // changes later.
    if (!m_mask.IsValid()) {
        m_mask = SMaskImage::Examined(m_frameWidth, m_frameHeight);
    }
}

void CMaskEditor::Changed() {
    update();
    if (m_changed) {
        m_changed();
    }
}

void CMaskEditor::Clear() {
    // Clear does not create a mask when there is none, but still calls Changed, so the callback
    // runs either way.
    if (m_mask.IsValid()) {
        std::fill(m_mask.pixels.begin(), m_mask.pixels.end(), SMaskImage::kExamined);
    }
    Changed();
}

void CMaskEditor::Invert() {
    EnsureMask();
    for (uint8_t& p : m_mask.pixels) {
        // Only kIgnored becomes kExamined; any other value becomes kIgnored.
        p = p == SMaskImage::kIgnored ? SMaskImage::kExamined : SMaskImage::kIgnored;
    }
    Changed();
}

void CMaskEditor::MarkRect(const QRect& rect, bool ignored) {
    EnsureMask();
    // Clipping keeps brush squares near an edge inside the pixel buffer; a rectangle wholly
    // outside gives an empty intersection and the loop writes nothing.
    const QRect clipped = rect.intersected(QRect(0, 0, m_mask.width, m_mask.height));
    const uint8_t value = ignored ? SMaskImage::kIgnored : SMaskImage::kExamined;
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        // Pixels are stored row by row, so each row of the rectangle is one contiguous run: in a
        // 320-wide mask, columns 10 to 19 of row 5 are 10 values starting at index 1610.
        std::fill_n(&m_mask.pixels[static_cast<std::size_t>(y) * m_mask.width + clipped.left()],
                    clipped.width(), value);
    }
    Changed();
}

QRect CMaskEditor::PictureRect() const {
    const QPixmap shown = pixmap();
    // With a pixmap shown its own size is used; without one the frame size is scaled to fit the
    // contents, e.g. 320x240 in a 400x400 contents area gives 400x300, centered.
    const QSize size =
        shown.isNull()
            ? QSize(m_frameWidth, m_frameHeight).scaled(contentsRect().size(), Qt::KeepAspectRatio)
            : shown.size();
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(contentsRect().center());
    return rect;
}

QPoint CMaskEditor::ToMask(QPoint widgetPoint) const {
    const QRect picture = PictureRect();
    // Without a picture area or a valid mask the result is (0,0).
    if (picture.isEmpty() || !m_mask.IsValid()) {
        return {};
    }
    // u and v are fractions across the picture; a point outside the picture gives a fraction
    // outside 0 to 1 and is clamped to the edge pixel. Example: a 640-wide picture at left 0 and a
    // 320-wide mask map x=480 to u=0.75, pixel 240, or, mirrored, u=0.25, pixel 80.
    double u = double(widgetPoint.x() - picture.left()) / picture.width();
    double v = double(widgetPoint.y() - picture.top()) / picture.height();
    if (m_mirrored) {
        u = 1.0 - u;
    }
    if (m_upsideDown) {
        v = 1.0 - v;
    }
    const int x = std::clamp(int(u * m_mask.width), 0, m_mask.width - 1);
    const int y = std::clamp(int(v * m_mask.height), 0, m_mask.height - 1);
    return {x, y};
}

void CMaskEditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // The mask must exist before ToMask, which otherwise returns (0,0).
    EnsureMask();
    m_dragging = true;
    // Left drags mark ignored and right drags mark examined, fixed for the whole drag.
    m_dragIgnores = event->button() == Qt::LeftButton;
    m_dragStart = m_dragNow = ToMask(event->position().toPoint());
    if (m_brush) {
        // With the brush the press itself paints at the pressed point, reusing the move handler
        // now that m_dragging is set.
        mouseMoveEvent(event);
    }
}

void CMaskEditor::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        return;
    }
    m_dragNow = ToMask(event->position().toPoint());
    if (m_brush) {
        // The square's half side is 3% of the mask width, at least 1: a 320-wide mask gives r=9, a
        // 19x19 square centered on the pointer.
        const int r = std::max(1, m_mask.width * kBrushPercent / 100);
        MarkRect(QRect(m_dragNow - QPoint(r, r), m_dragNow + QPoint(r, r)), m_dragIgnores);
        return;
    }
    // In rectangle mode the mask is untouched until release; the repaint only redraws the dashed
    // outline.
    update();
}

void CMaskEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging) {
        return;
    }
    m_dragging = false;
    m_dragNow = ToMask(event->position().toPoint());
    // With the brush the moves already painted, so release just ends the drag.
    if (!m_brush) {
        MarkRect(Spanned(m_dragStart, m_dragNow), m_dragIgnores);
    }
}

void CMaskEditor::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    // A drag still paints when nothing is ignored yet, so the dashed outline shows.
    if (!m_mask.IsValid() || (!m_mask.IgnoresAny() && !m_dragging)) {
        return;
    }
    // The mask as an overlay: ignored pixels tinted red, turned
    // the way the picture is shown.
    QImage overlay(m_mask.width, m_mask.height, QImage::Format_ARGB32_Premultiplied);
    overlay.fill(Qt::transparent);
    // The colour is premultiplied to match the overlay's premultiplied format.
    const QRgb ignored = qPremultiply(qRgba(220, 40, 40, 110));
    for (int y = 0; y < m_mask.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(overlay.scanLine(y));
        const uint8_t* row = &m_mask.pixels[static_cast<std::size_t>(y) * m_mask.width];
        for (int x = 0; x < m_mask.width; ++x) {
            if (row[x] == SMaskImage::kIgnored) {
                line[x] = ignored;
            }
        }
    }
    // The overlay is built upright, then flipped like the preview so it lines up; drawImage scales
    // it onto the picture rectangle.
    overlay = overlay.mirrored(m_mirrored, m_upsideDown);
    QPainter painter(this);
    const QRect picture = PictureRect();
    painter.drawImage(picture, overlay);
    if (m_dragging && !m_brush) {
        // The rectangle being dragged, in widget pixels.
        const auto toWidget = [&](QPoint p) {
            // The inverse of ToMask, taken at pixel centers so the outline falls inside the marked
            // pixels.
            double u = (p.x() + 0.5) / m_mask.width;
            double v = (p.y() + 0.5) / m_mask.height;
            if (m_mirrored) {
                u = 1.0 - u;
            }
            if (m_upsideDown) {
                v = 1.0 - v;
            }
            return QPoint(picture.left() + int(u * picture.width()),
                          picture.top() + int(v * picture.height()));
        };
        painter.setPen(
            QPen(m_dragIgnores ? QColor(255, 90, 90) : QColor(120, 220, 120), 1, Qt::DashLine));
        painter.drawRect(Spanned(toWidget(m_dragStart), toWidget(m_dragNow)));
    }
}
