// The snapshot writer of CLocalAlerts: the slot's picture taken from its
// source and handed to the media writer.
#include "alerts/LocalAlerts.h"

#include "capture/CaptureSource.h"
#include "config/SysData.h"
#include "files/OutputNames.h"
#include "media/Snapshot.h"

#include <vector>

namespace {

// The source's newest frame; a second try when its size changed meanwhile.
bool GrabNewest(CCaptureSource& source, std::vector<uint8_t>& frame, SFrameSize& size) {
    size = source.Size();
    for (int attempt = 0; attempt < 2; ++attempt) {
        frame.resize(size.Bytes());
        if (frame.empty())
            return false;
        SFrameSize newest;
        if (source.GrabFrameWithSize(frame.data(), frame.size(), newest) == 1 &&
            newest.Bytes() == frame.size()) {
            size = newest;
            return true;
        }
        if (newest == size)
            return false;
        size = newest;
    }
    return false;
}

} // namespace

int CLocalAlerts::SaveSnapshot(const std::string& path, int slot, bool remember) {
    const CCameraData* live = CameraOfSlot(slot);
    if (live == nullptr)
        return 0;
    // The caption is drawn from a copy: the settings may change meanwhile.
    const CCameraData camera = *live;
    std::vector<uint8_t> frame;
    SSnapshotFrame shot;
    if (camera.IsNetworkCamera()) {
        // Fetched straight at the picture's size: no second scaling.
        shot.size = SnapshotOutputSize(camera.m_snapshotSize);
        frame.resize(shot.size.Bytes());
        if (!m_s.ipFetcher.Fetch(camera, frame.data(), shot.size))
            return 0;
    } else {
        const int device = camera.m_captureIndex;
        if (device < 0 || device >= kSlotCount)
            return 0;
        CCaptureSource* source = m_s.devices.Source(device);
        if (source == nullptr || !source->IsOpened() || !GrabNewest(*source, frame, shot.size))
            return 0;
        shot.upsideDown =
            m_s.devices.RenderView(device, camera.m_viewType, frame.data(), shot.size);
    }
    shot.bgr = frame.data();

    const int saved = ::SaveSnapshot(path, camera, shot, m_s.clock.LocalTime());
    if (!remember) {
        return saved;
    }
    std::lock_guard<std::mutex> lock(m_pathsMutex);
    m_lastSnapshotPath[slot] = saved == 1 ? path : std::string();
    return saved;
}

int CLocalAlerts::TakeSnapshot(int slot, const std::string& folder) {
    return SaveSnapshot(MakeSnapshotFileName(m_s.sysData.m_general, slot, folder, m_s.clock), slot);
}

std::string CLocalAlerts::LastSnapshotPath(int slot) const {
    if (!IsValidSlot(slot))
        return {};
    std::lock_guard<std::mutex> lock(m_pathsMutex);
    return m_lastSnapshotPath[slot];
}
