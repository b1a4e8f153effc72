#include "media/Snapshot.h"

#include "config/CameraData.h"
#include "files/AtomicFile.h"
#include "media/Overlay.h"
#include "media/SnapshotImage.h"

#include <QtGlobal>

#include <cstring>
#include <turbojpeg.h>

namespace {

// Colour at half resolution, as cameras and the usual JPEG encoders write
// it: half the encoding work and smaller files for the web pictures.
constexpr int kSubsampling = TJSAMP_420;

int TurboFormatOf(QImage::Format format) {
    switch (format) {
    case QImage::Format_BGR888:
        return TJPF_BGR;
    case QImage::Format_RGB888:
        return TJPF_RGB;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return TJPF_RGBX;
    default:
        return -1;
    }
}

} // namespace

SFrameSize SnapshotOutputSize(int snapshotSize) {
    const SFrameSize size = PictureCanvasSize(snapshotSize);
    return size.width > 0 ? size : PictureCanvasSize(0);
}

namespace {

// The frame's rows into `image`, top row first, reusing its pixels when it
// has the frame's size and nobody else holds it. False when the frame has no
// pixels or memory ran out.
bool FillUpright(QImage& image, const SSnapshotFrame& frame) {
    const int width = frame.size.width;
    const int height = frame.size.height;
    if (frame.bgr == nullptr || frame.size.Bytes() == 0)
        return false;
    if (image.width() != width || image.height() != height ||
        image.format() != QImage::Format_BGR888 || !image.isDetached())
        image = QImage(width, height, QImage::Format_BGR888);
    if (image.isNull())
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        const int from = frame.upsideDown ? y : height - 1 - y;
        std::memcpy(image.scanLine(y), frame.bgr + rowBytes * static_cast<std::size_t>(from),
                    rowBytes);
    }
    return true;
}

// Turns the frame upright into `image`, scales it and draws the caption.
// Returns the finished picture: `image` itself, or a scaled copy.
QImage RenderInto(QImage& image, const CCameraData& camera, const SSnapshotFrame& frame,
                  const std::tm& now) {
    if (!FillUpright(image, frame))
        return {};
    const SFrameSize out = SnapshotOutputSize(camera.m_snapshotSize);
    QImage picture = out == frame.size ? image
                                       : image.scaled(out.width, out.height, Qt::IgnoreAspectRatio,
                                                      Qt::SmoothTransformation);
    if (out == frame.size)
        image = QImage(); // the picture is the only holder while the caption is drawn
    DrawOverlay(camera, picture, out, now);
    return picture;
}

// A TurboJPEG encoder and its output buffer, kept per thread so that a
// snapshot allocates nothing once the first one is written.
class CJpegEncoder {
public:
    CJpegEncoder() : m_handle(tjInitCompress()) {}
    ~CJpegEncoder() {
        tjFree(m_buffer);
        if (m_handle != nullptr)
            tjDestroy(m_handle);
    }
    CJpegEncoder(const CJpegEncoder&) = delete;
    CJpegEncoder& operator=(const CJpegEncoder&) = delete;

    // The bytes stay valid until the next call.
    bool Encode(const QImage& source, int quality) {
        m_size = 0;
        if (m_handle == nullptr || source.isNull())
            return false;
        QImage converted;
        const QImage* image = &source;
        int format = TurboFormatOf(source.format());
        if (format < 0) {
            converted = source.convertToFormat(QImage::Format_BGR888);
            image = &converted;
            format = TJPF_BGR;
        }
        const unsigned long needed = tjBufSize(image->width(), image->height(), kSubsampling);
        if (needed > m_capacity) {
            tjFree(m_buffer);
            m_buffer = tjAlloc(static_cast<int>(needed));
            m_capacity = m_buffer != nullptr ? needed : 0;
        }
        if (m_buffer == nullptr)
            return false;
        unsigned long size = m_capacity;
        // The buffer holds the worst case, so the encoder never has to grow it.
        if (tjCompress2(m_handle, image->constBits(), image->width(),
                        static_cast<int>(image->bytesPerLine()), image->height(), format, &m_buffer,
                        &size, kSubsampling, quality, TJFLAG_NOREALLOC) != 0)
            return false;
        m_size = size;
        return true;
    }
    const unsigned char* Data() const { return m_buffer; }
    std::size_t Size() const { return m_size; }

private:
    tjhandle m_handle = nullptr;
    unsigned char* m_buffer = nullptr;
    unsigned long m_capacity = 0;
    unsigned long m_size = 0;
};

CJpegEncoder& ThreadEncoder() {
    thread_local CJpegEncoder encoder;
    return encoder;
}

} // namespace

QImage RenderSnapshotImage(const CCameraData& camera, const SSnapshotFrame& frame,
                           const std::tm& now) {
    QImage image;
    return RenderInto(image, camera, frame, now);
}

bool EncodeJpegImage(const QImage& image, int quality, std::vector<uint8_t>& out) {
    CJpegEncoder& encoder = ThreadEncoder();
    if (!encoder.Encode(image, quality)) {
        out.clear();
        return false;
    }
    out.assign(encoder.Data(), encoder.Data() + encoder.Size());
    return true;
}

int SaveSnapshot(const std::string& path, const CCameraData& camera, const SSnapshotFrame& frame,
                 const std::tm& now, SJpegCopy* copy) {
    // The picture's pixels are kept for the thread's next snapshot.
    thread_local QImage canvas;
    QImage picture = RenderInto(canvas, camera, frame, now);
    if (picture.isNull())
        return 0;
    CJpegEncoder& encoder = ThreadEncoder();
    const bool encoded = encoder.Encode(picture, kSnapshotJpegQuality);
    const bool written = encoded && WriteFileAtomically(path, encoder.Data(), encoder.Size());
    if (copy != nullptr) {
        copy->bytes.clear();
        if (written && encoder.Encode(picture, copy->quality))
            copy->bytes.assign(reinterpret_cast<const char*>(encoder.Data()), encoder.Size());
    }
    if (canvas.isNull())
        canvas = std::move(picture); // unscaled: the pixels come back for the next one
    return written ? 1 : 0;
}

int SaveFrameJpeg(const std::string& path, const SSnapshotFrame& frame) {
    QImage image;
    if (!FillUpright(image, frame))
        return 0;
    CJpegEncoder& encoder = ThreadEncoder();
    return encoder.Encode(image, kFrameJpegQuality) &&
                   WriteFileAtomically(path, encoder.Data(), encoder.Size())
               ? 1
               : 0;
}
