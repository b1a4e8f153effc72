#pragma once

#include "base/Frame.h"
#include "capture/StreamFailure.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// A video source, a local device or a network camera, that hands out its
// newest frame when asked. It is polled: Open and Close run on the
// controller's thread, GrabFrame may run on the display clock's thread and the
// controller's thread at the same time. Which kind a source is matters only to
// the factory (CaptureSourceFactory.h).
class CCaptureSource {
public:
    virtual ~CCaptureSource() = default;

    // Opens the device with this id. Returns 1 on success. Returns 0 when no
    // device has the id (LastError() is then 0: nothing to tell the user) or
    // when setting it up failed (LastError() holds a code, see CaptureErrors.h).
    virtual int Open(const std::string& deviceId) = 0;

    // Copies the newest frame, in the frame layout at the negotiated size, into
    // the buffer. Returns 0 when no frame could be had or when the frame does
    // not fit the buffer; a frame is never copied in part.
    int GrabFrame(uint8_t* buffer, std::size_t bufferBytes) {
        SFrameSize copied;
        return GrabFrameWithSize(buffer, bufferBytes, copied);
    }

    // As GrabFrame, and tells the size of the newest frame, whether or not it
    // was copied, so a caller whose buffer was sized earlier notices a change.
    virtual int GrabFrameWithSize(uint8_t* buffer, std::size_t bufferBytes, SFrameSize& size) = 0;

    // As GrabFrameWithSize, but hands out the newest frame itself, which the
    // source never writes again, instead of copying it. -1 from a source that
    // only copies: the caller grabs instead.
    virtual int ShareNewest(SharedFrame& frame, SFrameSize& size) {
        (void)frame;
        (void)size;
        return -1;
    }

    // Stops the source. Safe to call when it is not open.
    virtual void Close() = 0;

    int IsOpened() const { return m_opened.load(); }
    // Frames are arriving: false before the first, while the device or the
    // camera is lost, and once closed. Watching it tells when a camera is
    // lost and when it is back.
    virtual bool IsLive() const { return IsOpened() != 0; }
    SFrameSize Size() const { return Unpack(m_size.load()); }
    int Width() const { return Size().width; }
    int Height() const { return Size().height; }
    int LastError() const { return m_lastError.load(); }
    // Why the latest attempt to get pictures failed; None while they come
    // and for sources that cannot tell. Safe from any thread.
    virtual EStreamFailure LastFailure() const { return EStreamFailure::None; }

    // The device row this source stands for; after a successful Open,
    // m_deviceId is the id that was opened.
    std::string m_displayName;
    std::string m_deviceId;

protected:
    void SetOpened(int opened) { m_opened.store(opened); }
    void SetSize(SFrameSize size) { m_size.store(Pack(size)); }
    void SetLastError(int code) { m_lastError.store(code); }

private:
    static uint64_t Pack(SFrameSize s) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(s.width)) << 32) |
               static_cast<uint32_t>(s.height);
    }
    static SFrameSize Unpack(uint64_t v) {
        return {static_cast<int>(static_cast<uint32_t>(v >> 32)),
                static_cast<int>(static_cast<uint32_t>(v))};
    }

    std::atomic<int> m_opened{0};
    // Width and height live in one word: the reader thread of a source may
    // change them while the display clock reads them.
    std::atomic<uint64_t> m_size{Pack(SFrameSize{})};
    std::atomic<int> m_lastError{0};
};
