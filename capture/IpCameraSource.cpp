#include "capture/IpCameraSource.h"

#include "base/StringUtil.h"
#include "capture/CaptureErrors.h"

CIpCameraSource::CIpCameraSource(const SIpCameraSettings& settings, SFrameSize frameSize,
                                 CClock* clock, const SIpFetchOptions& options, int intervalMs)
    : m_settings(settings), m_worker(settings, frameSize.width, frameSize.height, options,
                                     intervalMs, clock ? *clock : SystemClock()) {
    // A camera's own size is known with its first picture; until then the
    // default size stands in, as for a stream.
    SetSize(IsOwnPictureSize(frameSize) ? SFrameSize{} : frameSize);
}

CIpCameraSource::~CIpCameraSource() {
    Close();
}

int CIpCameraSource::Open(const std::string& deviceId) {
    SetLastError(0);
    if (Trim(m_settings.m_ipUrl).empty())
        return 0;
    if (!m_worker.Start()) {
        SetLastError(m_worker.HasBuffers() ? kCaptureErrReaderThread : kCaptureErrFrameMemory);
        return 0;
    }
    m_deviceId = deviceId;
    SetOpened(1);
    return 1;
}

int CIpCameraSource::GrabFrameWithSize(uint8_t* buffer, std::size_t bufferBytes, SFrameSize& size) {
    size = Size();
    if (!IsOpened())
        return 0;
    const SIpLatest latest = m_worker.LatestFresh(buffer, buffer != nullptr ? bufferBytes : 0);
    // The caller's buffers follow a camera that changes its picture size
    // through the size of the grab.
    if (latest.m_size.width > 0 && latest.m_size.height > 0) {
        size = latest.m_size;
        if (!(size == Size()))
            SetSize(size);
    }
    return latest.m_hasPicture ? 1 : 0;
}

void CIpCameraSource::Close() {
    SetOpened(0);
    m_worker.Stop();
}

void CIpCameraSource::SetOnFetched(std::function<void(bool ok)> callback) {
    m_worker.SetOnFetched(std::move(callback));
}
