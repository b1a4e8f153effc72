#include "media/Snapshot.h"

#include "config/CameraData.h"
#include "media/AtomicFile.h"
#include "media/Overlay.h"
#include "media/SnapshotImage.h"

#include <QtGlobal>

#include <cstring>
#include <turbojpeg.h>

namespace {

// Full chroma keeps thin caption strokes and coloured boxes sharp at the
// highest quality.
constexpr int kSubsampling = TJSAMP_444;

// One encoder per thread: the controller, the recording clock and the web
// server's connection threads may save at the same time.
struct SCompressor {
    tjhandle handle = tjInitCompress();
    ~SCompressor() {
        if (handle != nullptr)
            tjDestroy(handle);
    }
};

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
    const SFrameSize size = SnapshotCanvasSize(snapshotSize);
    return size.width > 0 ? size : SnapshotCanvasSize(0);
}

QImage RenderSnapshotImage(const CCameraData& camera, const SSnapshotFrame& frame,
                           const std::tm& now) {
    const int width = frame.size.width;
    const int height = frame.size.height;
    if (frame.bgr == nullptr || frame.size.Bytes() == 0)
        return {};
    QImage image(width, height, QImage::Format_BGR888);
    if (image.isNull())
        return {};
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        const int from = frame.upsideDown ? y : height - 1 - y;
        std::memcpy(image.scanLine(y), frame.bgr + rowBytes * from, rowBytes);
    }
    const SFrameSize out = SnapshotOutputSize(camera.m_snapshotSize);
    if (out != frame.size)
        image =
            image.scaled(out.width, out.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    DrawOverlay(camera, image, out, now);
    return image;
}

bool EncodeJpegImage(const QImage& source, int quality, std::vector<uint8_t>& out) {
    thread_local SCompressor compressor;
    if (compressor.handle == nullptr || source.isNull())
        return false;
    QImage converted;
    const QImage* image = &source;
    int format = TurboFormatOf(source.format());
    if (format < 0) {
        converted = source.convertToFormat(QImage::Format_BGR888);
        image = &converted;
        format = TJPF_BGR;
    }
    const int width = image->width();
    const int height = image->height();
    out.resize(tjBufSize(width, height, kSubsampling));
    unsigned char* buffer = out.data();
    unsigned long size = out.size();
    // The buffer is sized for the worst case, so the encoder never has to grow it.
    if (tjCompress2(compressor.handle, image->constBits(), width,
                    static_cast<int>(image->bytesPerLine()), height, format, &buffer, &size,
                    kSubsampling, quality, TJFLAG_NOREALLOC) != 0) {
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

int SaveSnapshot(const std::string& path, const CCameraData& camera, const SSnapshotFrame& frame,
                 const std::tm& now) {
    const QImage image = RenderSnapshotImage(camera, frame, now);
    if (image.isNull())
        return 0;
    thread_local std::vector<uint8_t> jpeg;
    if (!EncodeJpegImage(image, kSnapshotJpegQuality, jpeg))
        return 0;
    return WriteFileAtomically(path, jpeg.data(), jpeg.size()) ? 1 : 0;
}
