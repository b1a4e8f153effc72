#include "capture/IpCameraSource.h"

#include "base/StringUtil.h"
#include "capture/CaptureErrors.h"

namespace {

SFrameSize ValidSize(SFrameSize size) {
    return size.width > 0 && size.height > 0 ? size : SFrameSize{};
}

} // namespace

CIpCameraSource::CIpCameraSource(const SIpCameraSettings& settings, SFrameSize frameSize,
                                 CClock* clock, const SIpFetchOptions& options, int intervalMs)
    : m_settings(settings),
      m_worker(settings, ValidSize(frameSize).width, ValidSize(frameSize).height, options,
               intervalMs, clock ? *clock : SystemClock()) {
    SetSize(ValidSize(frameSize));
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
    if (!IsOpened() || buffer == nullptr || bufferBytes < size.Bytes())
        return 0;
    return m_worker.LatestFresh(buffer, size.width, size.height).m_hasPicture ? 1 : 0;
}

void CIpCameraSource::Close() {
    SetOpened(0);
    m_worker.Stop();
}

void CIpCameraSource::SetOnFetched(std::function<void(bool ok)> callback) {
    m_worker.SetOnFetched(std::move(callback));
}
