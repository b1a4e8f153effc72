/*
 * Gives the recorder a camera's frame size and a copy of its newest frame. A local camera is
 * served from the device set's current-frame buffer for its capture index. A network camera is
 * fetched from the camera itself into a zeroed buffer of its video size.
 */
#include "app/DeviceRecordFrames.h"

#include "app/DeviceSet.h"
#include "capture/IpCamera.h"
#include "config/CameraData.h"
#include "media/Overlay.h"

CDeviceRecordFrames::CDeviceRecordFrames(const CDeviceSet& devices) : m_devices(devices) {}

SFrameSize CDeviceRecordFrames::FrameSize(const CCameraData& camera) const {
    if (camera.IsNetworkCamera()) {
        // The camera's pictures are stretched to its video size.
        const SFrameSize size = PictureCanvasSize(camera.m_videoSize);
        // A canvas with no width gives an empty size, so no recording opens for it.
        return size.width > 0 ? size : SFrameSize{};
    }
    if (const CFrameBuffer* buffer = m_devices.FindCurrentFrame(camera.m_captureIndex))
        return buffer->Size();
    return {0, 0}; // no device: a recording cannot open
}

bool CDeviceRecordFrames::CopyFrame(const CCameraData& camera, std::vector<uint8_t>& frame,
                                    SFrameSize& size) {
    if (camera.IsNetworkCamera())
        return FetchNetworkFrame(camera, frame, size);
    const CFrameBuffer* buffer = m_devices.FindCurrentFrame(camera.m_captureIndex);
    if (buffer == nullptr)
        return false;
    bool copied = false;
    // Copied only when the frame has bytes, so an unsized buffer returns false.
    buffer->Read([&](const uint8_t* pixels, SFrameSize frameSize) {
        frame.assign(pixels, pixels + frameSize.Bytes());
        size = frameSize;
        copied = frameSize.Bytes() > 0;
    });
    return copied;
}

bool CDeviceRecordFrames::FetchNetworkFrame(const CCameraData& camera, std::vector<uint8_t>& frame,
                                            SFrameSize& size) {
    size = FrameSize(camera);
    frame.assign(size.Bytes(), 0);
    SIpCameraSettings settings;
    settings.m_ipUrl = camera.m_ipUrl;
    settings.m_ipPort = camera.m_ipPort;
    settings.m_ipUser = camera.m_ipUser;
    settings.m_ipPassword = camera.m_ipPassword;
    SIpFetchOptions options;
    options.m_connectTimeoutMs = kFetchTimeoutMs;
    options.m_receiveTimeoutMs = kFetchTimeoutMs;
    options.m_totalTimeoutMs = kFetchTimeoutMs;
    // The lock spans the whole fetch; m_auth[url] makes an entry on first use, so later fetches of
    // the same URL reuse its login challenge.
    std::lock_guard lock(m_authMutex);
    options.m_authCache = &m_auth[camera.m_ipUrl];
    return FetchIpFrame(settings, frame.data(), size.width, size.height, options);
}
