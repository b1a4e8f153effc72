#pragma once

#include "base/Frame.h"

#include <memory>
#include <mutex>

struct AVFrame;
struct SwsContext;

// Turns a decoder's pictures into the frame layout (BGR, bottom row first),
// scaled to the size asked. A reader thread converts with it, and so do the
// readers of its pending frames, one at a time.
class CBgrConverter {
public:
    CBgrConverter() = default;
    ~CBgrConverter();
    CBgrConverter(const CBgrConverter&) = delete;
    CBgrConverter& operator=(const CBgrConverter&) = delete;

    // Writes `frame` into `bgr`, FrameBytes of `out`; false when the picture
    // cannot be converted.
    bool Convert(const AVFrame* frame, uint8_t* bgr, SFrameSize out);

private:
    std::mutex m_mutex;
    SwsContext* m_context = nullptr;
    // What the context was made for, to set its colour range only when it changes.
    int m_width = 0;
    int m_height = 0;
    int m_format = -1;
};

// A pending picture's developer holding a reference to `frame` (none of its
// bytes are copied); null when the reference cannot be had.
std::unique_ptr<IFrameDeveloper>
MakeFrameDeveloper(const AVFrame* frame, std::shared_ptr<CBgrConverter> converter, SFrameSize out);

// Describes `frame`'s planes for working out its luma without converting it:
// false for a picture that is not 8-bit planar YUV.
bool DescribeYuv(const AVFrame* frame, SYuvPicture& picture);

// The full-range ("J") YUV formats that decoders of JPEG frames report are
// deprecated in the converter: they are converted as their plain twins
// (returned) with the full range switched on.
int PlainPixelFormat(int format, bool& fullRange);
