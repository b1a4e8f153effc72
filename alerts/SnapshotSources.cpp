/*
 * Gives the snapshot interfaces their defaults: orientation alone for a view, no network source,
 * and a fetcher that asks the camera over HTTP using its address and login.
 */
#include "alerts/SnapshotSources.h"

#include "capture/IpCamera.h"
#include "config/CameraData.h"

#include <algorithm>

namespace {

constexpr int kViewTopDown = 1;
constexpr int kViewMirror = 2;
constexpr int kViewTopDownMirror = 6;

} // namespace

bool CSnapshotDevices::RenderView(int /*device*/, int viewType, uint8_t* frame, SFrameSize size) {
    return OrientView(viewType, frame, size);
}

CCaptureSource* CSnapshotDevices::NetworkSource(const CCameraData& /*camera*/) {
    return nullptr;
}

bool OrientView(int viewType, uint8_t* frame, SFrameSize size) {
    // Mirroring swaps whole 3-byte pixels end for end within each row. With a width of 5, pixels 0
    // and 4 trade places, then 1 and 3, and pixel 2 stays. No flip is done here; the return value
    // only reports it.
    if ((viewType == kViewMirror || viewType == kViewTopDownMirror) && size.Bytes() > 0) {
        const std::size_t rowBytes = static_cast<std::size_t>(size.width) * 3;
        for (int y = 0; y < size.height; ++y) {
            uint8_t* row = frame + rowBytes * static_cast<std::size_t>(y);
            for (int l = 0, r = size.width - 1; l < r; ++l, --r)
                std::swap_ranges(row + 3 * l, row + 3 * l + 3, row + 3 * r);
        }
    }
    return viewType == kViewTopDown || viewType == kViewTopDownMirror;
}

bool CHttpIpFrameFetcher::Fetch(const CCameraData& camera, uint8_t* frame, SFrameSize size) {
    SIpCameraSettings settings;
    settings.m_ipUrl = camera.m_ipUrl;
    settings.m_ipPort = camera.m_ipPort;
    settings.m_ipUser = camera.m_ipUser;
    settings.m_ipPassword = camera.m_ipPassword;
    return FetchIpFrame(settings, frame, size.width, size.height);
}
