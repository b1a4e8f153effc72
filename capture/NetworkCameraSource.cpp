/*
 * Reads a network camera through one of two readers, chosen at each Open. An RTSP URL goes to the
 * FFmpeg stream reader; any other URL goes to the JPEG fetch worker, whose fetch callback switches
 * to an MJPEG stream when the camera answers with one. The atomic m_mode routes grabs, liveness
 * and failures to the active reader and is read across threads. While open, the source is listed
 * in the running-camera index. Close stops the JPEG worker first, then leaves the index, then
 * closes the stream.
 */
#include "capture/NetworkCameraSource.h"

#include "base/StringUtil.h"
#include "capture/CaptureErrors.h"
#include "capture/FfmpegLogMask.h"
#include "capture/RunningCameras.h"
#include "capture/StreamUrl.h"

#include <chrono>
#include <map>

namespace {

// FFmpeg's timeout options count microseconds, so 10 s becomes "10000000".
std::string Microseconds(std::chrono::milliseconds span) {
    return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(span).count());
}

// StreamAnswer and Cancelled are not failures: the first switches the source to a stream, and the
// second ends a fetch on purpose.
EStreamFailure FailureOfFetch(const SIpFetchResult& result) {
    switch (result.m_error) {
    case EIpFetchError::None:
    case EIpFetchError::StreamAnswer:
    case EIpFetchError::Cancelled:
        return EStreamFailure::None;
    case EIpFetchError::Network:
        return EStreamFailure::Unreachable;
    case EIpFetchError::Timeout:
        return EStreamFailure::NoAnswer;
    case EIpFetchError::AuthFailed:
        return EStreamFailure::LoginRefused;
    default:
        return EStreamFailure::Unreadable;
    }
}

} // namespace

CNetworkCameraSource::CNetworkCameraSource(const SIpCameraSettings& settings, SFrameSize jpegSize,
                                           CClock* clock)
    : CNetworkCameraSource(settings, jpegSize, clock, Tuning()) {}

CNetworkCameraSource::CNetworkCameraSource(const SIpCameraSettings& settings, SFrameSize jpegSize,
                                           CClock* clock, const Tuning& tuning)
    : m_settings(settings), m_tuning(tuning),
      m_jpeg(settings, jpegSize, clock, tuning.fetch, tuning.fetchIntervalMs),
      m_stream(tuning.stream, clock) {
    InstallFfmpegLogMask();
    SetSize(m_jpeg.Size());
    // The callback holds this, and the destructor's Close stops m_jpeg before the members go.
    m_jpeg.SetOnFetched([this](bool ok) { OnFetched(ok); });
}

CNetworkCameraSource::~CNetworkCameraSource() {
    Close();
}

int CNetworkCameraSource::Open(const std::string& deviceId) {
    // Close first so that a reopen starts from kNone and finds the kind of camera anew.
    Close();
    SetLastError(0);
    if (Trim(m_settings.m_ipUrl).empty()) {
        return 0;
    }
    m_fetches.store(0);
    int opened = 0;
    if (IsRtspUrl(m_settings.m_ipUrl)) {
        m_mode.store(kStream);
        opened = StartStream(false);
    } else {
        m_mode.store(kJpeg);
        SetSize(m_jpeg.Size());
        opened = m_jpeg.Open(deviceId);
        SetLastError(m_jpeg.LastError());
        if (opened == 1) {
            // A stream registers itself inside StartStream before it opens. The unregister below
            // undoes either path when opening fails.
            RegisterRunningCamera(Key(), this);
        }
    }
    if (opened != 1) {
        UnregisterRunningCamera(Key(), this);
        m_mode.store(kNone);
        return 0;
    }
    m_deviceId = deviceId;
    SetOpened(1);
    return 1;
}

// Runs on the JPEG worker's thread, which Close joins before it closes the
// stream: a stream is never started after Close.
void CNetworkCameraSource::OnFetched(bool ok) {
    // A fetch that found an MJPEG answer is neither counted nor passed to m_onFetched; the same
    // camera is opened as a stream instead.
    if (m_jpeg.LastResult().m_error != EIpFetchError::StreamAnswer) {
        ++m_fetches;
        if (m_onFetched) {
            m_onFetched(ok);
        }
        return;
    }
    m_mode.store(kStream);
    // Its outcome shows later through Failure, which in stream mode reads the stream's last
    // failure.
    StartStream(true);
}

int CNetworkCameraSource::StartStream(bool mjpeg) {
    RegisterRunningCamera(Key(), this);
    const std::string url = StreamUrlWithLogin(m_settings.m_ipUrl, m_settings.m_ipUser,
                                               m_settings.m_ipPassword, m_settings.m_ipPort);
    const std::string timeout = Microseconds(m_tuning.stream.openTimeout);
    // A second of stream tells its size and format; FFmpeg's default of five
    // makes a camera's first picture wait seconds longer.
    std::map<std::string, std::string> options = {{"analyzeduration", "1000000"}};
    std::string format;
    if (mjpeg) {
        format = "mpjpeg";
        // The MJPEG reader over HTTP takes rw_timeout, while RTSP takes timeout.
        options["rw_timeout"] = timeout;
    } else {
        // TCP: no lost packets, one connection through any firewall.
        options["rtsp_transport"] = "tcp";
        options["timeout"] = timeout;
    }
    const int opened = m_stream.OpenStream(url, format, options);
    SetLastError(m_stream.LastError());
    return opened;
}

int CNetworkCameraSource::GrabFrameWithSize(uint8_t* buffer, std::size_t bufferBytes,
                                            SFrameSize& size) {
    if (!IsOpened()) {
        size = Size();
        return 0;
    }
    int ok = 0;
    if (m_mode.load() == kStream) {
        ok = m_stream.GrabFrameWithSize(buffer, bufferBytes, size);
    } else {
        ok = m_jpeg.GrabFrameWithSize(buffer, bufferBytes, size);
    }
    // A stream comes at its own size, known once it is open: the caller's
    // buffers follow it through the size of the grab.
    if (size.width > 0 && size.height > 0 && !(size == Size())) {
        SetSize(size);
    }
    return ok;
}

int CNetworkCameraSource::ShareNewest(SharedFrame& frame, SFrameSize& size) {
    // A return of -1 tells the caller to copy the frame through GrabFrameWithSize instead.
    if (!IsOpened() || m_mode.load() != kStream) {
        return -1;
    }
    const int ok = m_stream.ShareNewest(frame, size);
    if (size.width > 0 && size.height > 0 && !(size == Size())) {
        SetSize(size);
    }
    return ok;
}

void CNetworkCameraSource::Close() {
    // Closed first, so that grabs return 0 while the readers shut down.
    SetOpened(0);
    // The JPEG worker, which may start the stream, ends first; then no one
    // reaches the source through the index any more.
    m_jpeg.Close();
    UnregisterRunningCamera(Key(), this);
    m_stream.Close();
    m_mode.store(kNone);
}

bool CNetworkCameraSource::IsLive() const {
    if (!IsOpened()) {
        return false;
    }
    return m_mode.load() == kStream ? m_stream.IsLive() : m_jpeg.IsLive();
}

EStreamFailure CNetworkCameraSource::Failure() const {
    if (IsLive()) {
        return EStreamFailure::None;
    }
    switch (m_mode.load()) {
    case kStream:
        return m_stream.LastFailure();
    case kJpeg:
        return FailureOfFetch(m_jpeg.LastResult());
    default:
        return EStreamFailure::None;
    }
}

std::string CNetworkCameraSource::FailureText() const {
    const EStreamFailure failure = Failure();
    if (failure != EStreamFailure::Unreadable || m_mode.load() != kJpeg) {
        return StreamFailureText(failure);
    }
    // The fetch knows more exactly what was wrong with the answer.
    const SIpFetchResult result = m_jpeg.LastResult();
    std::string text = IpFetchErrorText(result.m_error);
    if (!text.empty()) {
        // The fetch's phrase becomes a sentence, with its first letter raised by the ASCII case
        // offset and a full stop added below, for example "... (HTTP 404).".
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    if (result.m_error == EIpFetchError::HttpStatus && result.m_httpStatus != 0) {
        text += " (HTTP " + std::to_string(result.m_httpStatus) + ")";
    }
    return text + ".";
}

int CNetworkCameraSource::Attempts() const {
    // JPEG fetches of this opening plus the stream reader's open attempts.
    return m_fetches.load() + m_stream.OpenAttempts();
}

std::string CNetworkCameraSource::Key() const {
    // This is the same key the index builds for any source of this camera, so all its sources
    // share one entry.
    return RunningCameraKey(m_settings.m_ipUrl, m_settings.m_ipUser, m_settings.m_ipPassword,
                            m_settings.m_ipPort);
}

std::string CNetworkCameraSource::ShownUrl() const {
    return MaskCredentials(m_settings.m_ipUrl);
}
