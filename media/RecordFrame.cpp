/*
 * Turns a raw BGR frame, stored bottom row first, into a top-down QImage. It applies the camera's
 * flip and mirror, then draws the caption over the picture. The QImage sits behind a private
 * struct and is reused while size and format stay the same. TopRow, Stride and Size then describe
 * it to the writers.
 */
#include "media/RecordFrame.h"

#include "config/CameraData.h"
#include "config/ViewType.h"
#include "media/Overlay.h"

#include <QImage>

#include <algorithm>
#include <cstring>

struct CRecordFrame::SImage {
    QImage image;
};

CRecordFrame::CRecordFrame() : m_image(std::make_unique<SImage>()) {}
CRecordFrame::~CRecordFrame() = default;

bool CRecordFrame::Prepare(const uint8_t* frame, SFrameSize size, const CCameraData& camera,
                           bool orient, const std::tm& now) {
    if (size.Bytes() == 0)
        return false;
    QImage& image = m_image->image;
    if (image.width() != size.width || image.height() != size.height ||
        image.format() != QImage::Format_BGR888)
        image = QImage(size.width, size.height, QImage::Format_BGR888);
    if (image.isNull())
        return false;
    m_size = size;
    const std::size_t rowBytes = static_cast<std::size_t>(size.width) * 3;
    if (frame == nullptr) {
        for (int y = 0; y < size.height; ++y)
            std::memset(image.scanLine(y), 0, rowBytes);
    } else {
        const int view = orient ? camera.m_viewType : 0;
        // The stored rows run bottom up; upside down they already run top down.
        const bool flip = IsShownUpsideDown(view);
        const bool mirror = IsMirrored(view);
        for (int y = 0; y < size.height; ++y) {
            // Without a flip, image row y reads source row height-1-y: for 480 rows, y = 0 reads
            // row 479.
            const uint8_t* src =
                frame + rowBytes * static_cast<std::size_t>(flip ? y : size.height - 1 - y);
            uint8_t* dst = image.scanLine(y);
            if (!mirror) {
                std::memcpy(dst, src, rowBytes);
                continue;
            }
            for (int x = 0; x < size.width; ++x)
                std::memcpy(dst + 3 * x, src + 3 * (size.width - 1 - x), 3);
        }
    }
    DrawOverlay(camera, image, size, now);
    return true;
}

const uint8_t* CRecordFrame::TopRow() const {
    return m_image->image.constBits();
}

// QImage pads each row to a multiple of 4 bytes, so a 161-pixel row of 483 bytes has a stride of
// 484; readers must step by this, not by width * 3.
int CRecordFrame::Stride() const {
    return static_cast<int>(m_image->image.bytesPerLine());
}
