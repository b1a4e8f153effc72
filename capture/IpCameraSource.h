#pragma once

#include "base/Clock.h"
#include "base/Frame.h"
#include "capture/CaptureSource.h"
#include "capture/IpCamera.h"
#include "capture/IpCameraWorker.h"

#include <cstdint>
#include <functional>
#include <string>

// A network camera as a capture source. Its worker thread fetches a picture
// every interval and keeps the newest, at the size the camera sends it (or
// stretched to a frame size given); GrabFrame only copies that picture, so a
// slow or dead camera never holds up the display clock, the recorder or the
// other cameras.
class CIpCameraSource : public CCaptureSource {
public:
    static constexpr int kFetchIntervalMs = 100;

    // frameSize: the size every picture is stretched to; kOwnPictureSize (any
    // side below 1) keeps each at the camera's own size, which Size() follows
    // from the first picture on, like a stream's (the default size until
    // then). The fetch interval runs in clock's time (the system's when
    // null); the socket time-outs of options are real time.
    explicit CIpCameraSource(const SIpCameraSettings& settings,
                             SFrameSize frameSize = kOwnPictureSize, CClock* clock = nullptr,
                             const SIpFetchOptions& options = {},
                             int intervalMs = kFetchIntervalMs);
    ~CIpCameraSource() override;

    // Starts fetching from the camera of the settings; deviceId is only the
    // name the source is listed under. Returns 1 once the worker runs. Returns
    // 0 with LastError() 0 when the camera has no URL (nothing to open), 0
    // with kCaptureErrFrameMemory when the frame size is refused or its
    // buffers cannot be had, and 0 with kCaptureErrReaderThread when the
    // worker could not be started.
    int Open(const std::string& deviceId) override;

    // Copies the newest picture and returns 1 while the most recent completed
    // fetch succeeded; size tells the picture's size, copied or not. Returns 0, leaving the buffer
    // untouched, before the first picture and after a failed fetch: the last picture of a camera
    // that stopped answering is not a current frame. A hung fetch ends at the
    // receive time-out, so a picture is never older than that.
    int GrabFrameWithSize(uint8_t* buffer, std::size_t bufferBytes, SFrameSize& size) override;

    // Stops the worker at once, even in the middle of a fetch.
    void Close() override;

    // Runs on the worker thread after every completed fetch; set it before
    // Open. It must be quick and must not call Close.
    void SetOnFetched(std::function<void(bool ok)> callback);
    // Why the most recent completed fetch failed, for messages and logs.
    SIpFetchResult LastResult() const { return m_worker.LastResult(); }

    // The camera is delivering: open, and its most recent completed fetch
    // succeeded. It turns false when a fetch fails (the camera is lost) and
    // true again with the next picture (it is back).
    bool IsLive() const override { return IsOpened() != 0 && m_worker.Fresh(); }

private:
    const SIpCameraSettings m_settings;
    CIpCameraWorker m_worker;
};
