#include "capture/IpCameraJpeg.h"

#include "base/Frame.h"
#include "capture/FrameAlloc.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <turbojpeg.h>

namespace {

// Pictures beyond this are refused rather than decoded: a header can claim
// 65500 x 65500 in a few hundred bytes.
constexpr long long kMaxDecodedPixels = 32LL * 1024 * 1024;

struct CTjFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// The smallest of the decoder's own reductions that still covers the frame,
// so most of the shrinking happens cheaply inside the decoder.
tjscalingfactor PickScale(int jpegWidth, int jpegHeight, int width, int height) {
    tjscalingfactor best{1, 1};
    long long bestArea = static_cast<long long>(jpegWidth) * jpegHeight;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom)
            continue;
        const int w = TJSCALED(jpegWidth, f);
        const int h = TJSCALED(jpegHeight, f);
        const long long area = static_cast<long long>(w) * h;
        if (w >= width && h >= height && area < bestArea) {
            best = f;
            bestArea = area;
        }
    }
    return best;
}

// Bilinear stretch between two bottom-up BGR images; with both bottom-up the
// row mapping needs no flip.
void Stretch(const std::uint8_t* src, int srcWidth, int srcHeight, std::uint8_t* dst, int width,
             int height) {
    if (srcWidth == width && srcHeight == height) {
        std::memcpy(dst, src, FrameBytes(width, height));
        return;
    }
    // Source position of each destination column: index and 8-bit weight.
    std::vector<int> x0(width), x1(width), wx(width);
    for (int x = 0; x < width; ++x) {
        long long fx = ((2LL * x + 1) * srcWidth * 65536) / (2LL * width) - 32768;
        if (fx < 0)
            fx = 0;
        x0[x] = static_cast<int>(fx >> 16);
        if (x0[x] > srcWidth - 1)
            x0[x] = srcWidth - 1;
        x1[x] = x0[x] + 1 < srcWidth ? x0[x] + 1 : srcWidth - 1;
        wx[x] = static_cast<int>((fx & 0xffff) >> 8);
    }
    const std::size_t srcStride = static_cast<std::size_t>(srcWidth) * 3;
    for (int y = 0; y < height; ++y) {
        long long fy = ((2LL * y + 1) * srcHeight * 65536) / (2LL * height) - 32768;
        if (fy < 0)
            fy = 0;
        int y0 = static_cast<int>(fy >> 16);
        if (y0 > srcHeight - 1)
            y0 = srcHeight - 1;
        const int y1 = y0 + 1 < srcHeight ? y0 + 1 : srcHeight - 1;
        const int wy = static_cast<int>((fy & 0xffff) >> 8);
        const std::uint8_t* row0 = src + static_cast<std::size_t>(y0) * srcStride;
        const std::uint8_t* row1 = src + static_cast<std::size_t>(y1) * srcStride;
        std::uint8_t* out = dst + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const int a = (256 - wx[x]) * (256 - wy);
            const int b = wx[x] * (256 - wy);
            const int c = (256 - wx[x]) * wy;
            const int d = wx[x] * wy;
            const std::uint8_t* p00 = row0 + x0[x] * 3;
            const std::uint8_t* p01 = row0 + x1[x] * 3;
            const std::uint8_t* p10 = row1 + x0[x] * 3;
            const std::uint8_t* p11 = row1 + x1[x] * 3;
            for (int k = 0; k < 3; ++k) {
                out[x * 3 + k] = static_cast<std::uint8_t>(
                    (p00[k] * a + p01[k] * b + p10[k] * c + p11[k] * d + 32768) >> 16);
            }
        }
    }
}

// Every JPEG starts with the start-of-image marker; anything else (an error
// page, a stream boundary) is not worth a decoder run.
bool LooksLikeJpeg(const std::uint8_t* jpeg, std::size_t size) {
    return jpeg && size >= 4 && jpeg[0] == 0xff && jpeg[1] == 0xd8 &&
           size <= std::numeric_limits<unsigned long>::max();
}

bool ReadHeader(void* handle, const std::uint8_t* jpeg, std::size_t size, SFrameSize& picture) {
    int subsampling = 0, colorspace = 0;
    return tjDecompressHeader3(handle, jpeg, static_cast<unsigned long>(size), &picture.width,
                               &picture.height, &subsampling, &colorspace) == 0 &&
           picture.width > 0 && picture.height > 0;
}

// A cut picture only raises a warning in the decoder, yet half of it would be
// grey: warnings count as failures too, and stop the decoder at once. A
// progressive picture of thousands of scans would take the decoder minutes
// for one frame; the limit refuses it after a few hundred.
bool Decompress(void* handle, const std::uint8_t* jpeg, std::size_t size, std::uint8_t* out,
                SFrameSize outSize) {
    const int flags = TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    return tjDecompress2(handle, jpeg, static_cast<unsigned long>(size), out, outSize.width, 0,
                         outSize.height, TJPF_BGR, flags) == 0;
}

} // namespace

bool DecodeJpegAtOwnSize(const std::uint8_t* jpeg, std::size_t size,
                         std::vector<std::uint8_t>& frame, SFrameSize& pictureSize) {
    if (!LooksLikeJpeg(jpeg, size))
        return false;
    std::unique_ptr<void, CTjFree> handle(tjInitDecompress());
    SFrameSize picture{0, 0};
    if (!handle || !ReadHeader(handle.get(), jpeg, size, picture))
        return false;
    // The same bounds as a stretched picture's and a stream's frames: a
    // header may claim any size in a few hundred bytes.
    if (static_cast<long long>(picture.width) * picture.height > kMaxDecodedPixels ||
        !TryResizeFrame(frame, picture))
        return false;
    if (!Decompress(handle.get(), jpeg, size, frame.data(), picture))
        return false;
    pictureSize = picture;
    return true;
}

bool DecodeJpegToFrame(const std::uint8_t* jpeg, std::size_t size, std::uint8_t* frame, int width,
                       int height) {
    if (!frame || !FrameSizeAllowed({width, height}) || !LooksLikeJpeg(jpeg, size))
        return false;

    std::unique_ptr<void, CTjFree> handle(tjInitDecompress());
    SFrameSize picture{0, 0};
    if (!handle || !ReadHeader(handle.get(), jpeg, size, picture))
        return false;
    const int jpegWidth = picture.width;
    const int jpegHeight = picture.height;

    const tjscalingfactor scale = PickScale(jpegWidth, jpegHeight, width, height);
    const int scaledWidth = TJSCALED(jpegWidth, scale);
    const int scaledHeight = TJSCALED(jpegHeight, scale);
    if (static_cast<long long>(scaledWidth) * scaledHeight > kMaxDecodedPixels)
        return false;

    // The decoded picture has its own bound above, not the frame's.
    std::vector<std::uint8_t> decoded;
    try {
        decoded.resize(FrameBytes(scaledWidth, scaledHeight));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!Decompress(handle.get(), jpeg, size, decoded.data(), {scaledWidth, scaledHeight}))
        return false;
    Stretch(decoded.data(), scaledWidth, scaledHeight, frame, width, height);
    return true;
}

bool ReadJpegSize(const std::uint8_t* jpeg, std::size_t size, int& width, int& height) {
    if (!jpeg || size < 4 || size > std::numeric_limits<unsigned long>::max())
        return false;
    std::unique_ptr<void, CTjFree> handle(tjInitDecompress());
    int subsampling = 0, colorspace = 0;
    return handle &&
           tjDecompressHeader3(handle.get(), jpeg, static_cast<unsigned long>(size), &width,
                               &height, &subsampling, &colorspace) == 0 &&
           width > 0 && height > 0;
}
