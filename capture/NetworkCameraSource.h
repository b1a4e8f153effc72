#pragma once

#include "base/Clock.h"
#include "base/Frame.h"
#include "capture/CaptureSource.h"
#include "capture/FfmpegCaptureSource.h"
#include "capture/IpCamera.h"
#include "capture/IpCameraSource.h"
#include "capture/StreamFailure.h"

#include <atomic>
#include <functional>
#include <string>

// A network camera, whatever face it shows. A URL that starts with "rtsp://"
// or "rtsps://" is read as a stream through FFmpeg (over TCP). Any other URL
// is fetched picture by picture over HTTP, as JPEG; should the camera answer
// with an MJPEG stream (multipart/x-mixed-replace) instead, the source reads
// that stream until it is closed, reconnecting to it after a loss. The kind
// is found anew at every Open. Streams come at their own size, and so do JPEG
// pictures unless a size to stretch them to is given. While open, the source
// is listed among the running cameras (RunningCameras.h), so a one-picture
// fetch of the camera takes its newest frame. The login is passed to the
// camera and never shown: ShownUrl() is the URL with it masked.
class CNetworkCameraSource : public CCaptureSource {
public:
    struct Tuning {
        // Decoder threads by picture size: one for the usual camera, the
        // least CPU time and memory per stream and no frame of delay per
        // extra thread (many cameras share the cores anyway); more only for
        // pictures one thread cannot decode in time.
        Tuning() {
            stream.decoderThreads = CFfmpegCaptureSource::kDecoderThreadsBySize;
            stream.maxPartBytes = kMaxStreamPictureBytes;
        }
        CFfmpegCaptureSource::Tuning stream;
        SIpFetchOptions fetch;
        int fetchIntervalMs = CIpCameraSource::kFetchIntervalMs;
    };

    // Pauses, stall and fetch intervals follow clock (the system's when null).
    explicit CNetworkCameraSource(const SIpCameraSettings& settings,
                                  SFrameSize jpegSize = kOwnPictureSize, CClock* clock = nullptr);
    CNetworkCameraSource(const SIpCameraSettings& settings, SFrameSize jpegSize, CClock* clock,
                         const Tuning& tuning);
    ~CNetworkCameraSource() override;

    // Starts reading the camera in the background and returns 1; 0 with no
    // error when the camera has no URL, 0 with a code (CaptureErrors.h) when
    // the reader could not start. Whether frames come tells IsLive(), and
    // Failure() why they do not.
    int Open(const std::string& deviceId) override;
    int GrabFrameWithSize(uint8_t* buffer, std::size_t bufferBytes, SFrameSize& size) override;
    // Stream pictures are shared; JPEG pictures are copied (-1).
    int ShareNewest(SharedFrame& frame, SFrameSize& size) override;
    void Close() override;
    bool IsLive() const override;

    // Reading a stream: an RTSP camera, or an HTTP camera found to send MJPEG.
    bool IsStream() const { return m_mode.load() == kStream; }
    // Why the latest attempt gave no picture; None while pictures come.
    EStreamFailure Failure() const;
    EStreamFailure LastFailure() const override { return Failure(); }
    // The same as a sentence for the user, "" when there is no failure.
    std::string FailureText() const;
    // Attempts that ended, failed or not: JPEG fetches and stream opens.
    int Attempts() const;
    std::string ShownUrl() const;

    // Runs on the fetching thread after every completed JPEG fetch; set it
    // before Open. It must be quick and must not call Close.
    void SetOnFetched(std::function<void(bool ok)> callback) { m_onFetched = std::move(callback); }
    // The outcome of the latest JPEG fetch.
    SIpFetchResult LastResult() const { return m_jpeg.LastResult(); }

private:
    enum EMode { kNone, kJpeg, kStream };

    void OnFetched(bool ok);
    int StartStream(bool mjpeg);
    std::string Key() const;

    const SIpCameraSettings m_settings;
    const Tuning m_tuning;
    CIpCameraSource m_jpeg;
    CFfmpegCaptureSource m_stream;
    std::atomic<int> m_mode{kNone};
    std::atomic<int> m_fetches{0};
    std::function<void(bool)> m_onFetched;
};
