/*
 * Turns decoded libav frames into BGR24 pictures stored bottom row first. Each converter keeps one
 * swscale context behind a mutex and reuses it while the frame size and format stay the same. The
 * JPEG-style "J" formats are read as their plain YUV layouts with full range forced.
 * MakeFrameDeveloper keeps a clone of a frame so that the conversion can run later, and only at
 * the size given when it was made. DescribeYuv instead exposes the planes of an 8-bit planar
 * three-component frame directly, under the same range rule.
 */
#include "capture/BgrConverter.h"

#include <new>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

// Maps each J format to its plain layout and sets fullRange, so YUVJ420P gives YUV420P and true;
// any other format comes back unchanged with false.
int PlainPixelFormat(int format, bool& fullRange) {
    fullRange = true;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        fullRange = false;
        return format;
    }
}

CBgrConverter::~CBgrConverter() {
    sws_freeContext(m_context);
}

bool CBgrConverter::Convert(const AVFrame* f, uint8_t* bgr, SFrameSize out) {
    if (f == nullptr || bgr == nullptr || f->width <= 0 || f->height <= 0 || out.width <= 0 ||
        out.height <= 0) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    bool fullRange = false;
    const auto source = static_cast<AVPixelFormat>(PlainPixelFormat(f->format, fullRange));
    m_context = sws_getCachedContext(m_context, f->width, f->height, source, out.width, out.height,
                                     AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (m_context == nullptr) {
        m_format = -1;
        return false;
    }
    // Range details are set only when width, height or format change, since the cached context can
    // persist across calls; m_format = -1 after a failed context forces this on the next call.
    if (f->width != m_width || f->height != m_height || f->format != m_format) {
        m_width = f->width;
        m_height = f->height;
        m_format = f->format;
        int* invTable = nullptr;
        int* table = nullptr;
        int srcRange = 0;
        int dstRange = 0;
        int brightness = 0;
        int contrast = 0;
        int saturation = 0;
        if (sws_getColorspaceDetails(m_context, &invTable, &srcRange, &table, &dstRange,
                                     &brightness, &contrast, &saturation) >= 0) {
            // J formats get source range 1, meaning full range; other formats keep the range the
            // context reports.
            sws_setColorspaceDetails(m_context, invTable, fullRange ? 1 : srcRange, table, dstRange,
                                     brightness, contrast, saturation);
        }
    }
    // Bottom row first: write the picture upwards from the buffer's last row.
    const int rowBytes = out.width * 3;
    // The negative stride writes upwards: for 640x480, rowBytes is 1920, the first source row
    // lands at offset 479*1920, and each later row lands 1920 bytes lower.
    uint8_t* dst[4] = {bgr + static_cast<std::size_t>(out.height - 1) * rowBytes, nullptr, nullptr,
                       nullptr};
    const int dstStride[4] = {-rowBytes, 0, 0, 0};
    // Succeeds only when sws_scale reports at least one output row.
    return sws_scale(m_context, f->data, f->linesize, 0, f->height, dst, dstStride) > 0;
}

namespace {

class CAvFrameDeveloper final : public IFrameDeveloper {
public:
    CAvFrameDeveloper(AVFrame* frame, std::shared_ptr<CBgrConverter> converter, SFrameSize out)
        : m_frame(frame), m_converter(std::move(converter)), m_out(out) {}
    ~CAvFrameDeveloper() override { av_frame_free(&m_frame); }
    CAvFrameDeveloper(const CAvFrameDeveloper&) = delete;
    CAvFrameDeveloper& operator=(const CAvFrameDeveloper&) = delete;

    // Any size other than the one fixed at creation returns false without converting.
    bool Develop(uint8_t* bgr, SFrameSize size) override {
        return size == m_out && m_converter->Convert(m_frame, bgr, m_out);
    }

private:
    AVFrame* m_frame;
    std::shared_ptr<CBgrConverter> m_converter;
    SFrameSize m_out;
};

} // namespace

std::unique_ptr<IFrameDeveloper>
MakeFrameDeveloper(const AVFrame* frame, std::shared_ptr<CBgrConverter> converter, SFrameSize out) {
    if (frame == nullptr || !converter) {
        return nullptr;
    }
    // The clone takes its own reference to the frame's buffers, so the developer stays usable
    // after the decoder reuses the original frame; it is freed here if construction throws.
    AVFrame* held = av_frame_clone(frame);
    if (held == nullptr) {
        return nullptr;
    }
    try {
        return std::make_unique<CAvFrameDeveloper>(held, std::move(converter), out);
    } catch (const std::bad_alloc&) {
        av_frame_free(&held);
        return nullptr;
    }
}

bool DescribeYuv(const AVFrame* f, SYuvPicture& picture) {
    if (f == nullptr || f->width <= 0 || f->height <= 0) {
        return false;
    }
    bool fullRange = false;
    const int format = PlainPixelFormat(f->format, fullRange);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    // Only planar formats with exactly three components pass; RGB, paletted, big-endian and float
    // layouts are rejected.
    if (desc == nullptr || desc->nb_components != 3 ||
        (desc->flags & (AV_PIX_FMT_FLAG_PLANAR | AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL |
                        AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_FLOAT)) != AV_PIX_FMT_FLAG_PLANAR) {
        return false;
    }
    for (int c = 0; c < 3; ++c) {
        const AVComponentDescriptor& comp = desc->comp[c];
        // Each component must sit alone on its own plane, in order, as 8-bit bytes with no
        // packing, so callers can read the planes directly.
        if (comp.plane != c || comp.depth != 8 || comp.step != 1 || comp.shift != 0 ||
            comp.offset != 0 || f->data[c] == nullptr || f->linesize[c] <= 0) {
            return false;
        }
        picture.planes[c] = f->data[c];
        picture.strides[c] = f->linesize[c];
    }
    picture.width = f->width;
    picture.height = f->height;
    picture.chromaShiftX = desc->log2_chroma_w;
    picture.chromaShiftY = desc->log2_chroma_h;
    // The converter reads the J formats as full range, and every other
    // format as video range, whatever the frame says.
    picture.fullRange = fullRange;
    return true;
}
