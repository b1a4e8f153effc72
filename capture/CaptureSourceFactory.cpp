/*
 * Creates the right kind of capture source and stamps it with the device id and display name it
 * stands for. Local ids are split by prefix; network cameras are made from their settings.
 */
#include "capture/CaptureSourceFactory.h"

#include "capture/DemoCaptureSource.h"
#include "capture/FfmpegCaptureSource.h"
#include "capture/NetworkCameraSource.h"

std::unique_ptr<CCaptureSource> CreateCaptureSource(const std::string& deviceId,
                                                    const std::string& displayName) {
    std::unique_ptr<CCaptureSource> source;
    if (deviceId.rfind("demo://", 0) == 0) {
        source = std::make_unique<CDemoCaptureSource>();
    } else {
        source = std::make_unique<CFfmpegCaptureSource>();
    }
    source->m_deviceId = deviceId;
    source->m_displayName = displayName;
    return source;
}

std::unique_ptr<CCaptureSource> CreateNetworkCameraSource(const SIpCameraSettings& settings,
                                                          const std::string& displayName,
                                                          SFrameSize frameSize, CClock* clock) {
    auto source = std::make_unique<CNetworkCameraSource>(settings, frameSize, clock);
    // For a network camera the URL serves as the device id.
    source->m_deviceId = settings.m_ipUrl;
    source->m_displayName = displayName;
    return source;
}
