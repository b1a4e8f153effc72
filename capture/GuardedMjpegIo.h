#pragma once

#include "capture/MjpegPartGuard.h"

#include <cstddef>
#include <memory>
#include <string>

struct AVDictionary;
struct AVIOContext;
struct AVIOInterruptCB;

// An MJPEG stream read through FFmpeg's own protocols (HTTP with its login
// and time-outs) and handed to FFmpeg's multipart reader through a layer of
// ours, which refuses a part larger than the cap (MjpegPartGuard.h): the
// reader then fails with AVERROR(EFBIG) instead of holding the part.
class CGuardedMjpegIo {
public:
    ~CGuardedMjpegIo();
    CGuardedMjpegIo(const CGuardedMjpegIo&) = delete;
    CGuardedMjpegIo& operator=(const CGuardedMjpegIo&) = delete;

    // Connects to `url`; the protocol takes its options out of `options`.
    // Null with `error` set (a negative AVERROR) when the connection fails.
    static std::unique_ptr<CGuardedMjpegIo> Open(const std::string& url, AVDictionary** options,
                                                 const AVIOInterruptCB& interrupt,
                                                 std::size_t maxPartBytes, int& error);

    // For AVFormatContext::pb, with AVFMT_FLAG_CUSTOM_IO.
    AVIOContext* Context() const { return m_outer; }
    // A part broke the cap.
    bool Refused() const { return m_guard.Refused(); }

private:
    explicit CGuardedMjpegIo(std::size_t maxPartBytes) : m_guard(maxPartBytes) {}
    static int Read(void* opaque, std::uint8_t* buffer, int size);

    CMjpegPartGuard m_guard;
    AVIOContext* m_inner = nullptr;
    AVIOContext* m_outer = nullptr;
};
