#include "app/CameraSetup.h"

#include "app/CameraBinding.h"
#include "app/EventLoop.h"
#include "app/MessageRouter.h"
#include "app/Messages.h"
#include "app/UserNotifier.h"
#include "base/AppName.h"
#include "base/Clock.h"
#include "capture/CaptureErrors.h"
#include "capture/CaptureSourceFactory.h"
#include "capture/DemoCaptureSource.h"
#include "capture/IpCamera.h"
#include "config/SysData.h"

namespace {

// What tells one camera from another across a change of the table: names are
// unique, and a camera's source and creation time come with it.
std::string CameraKey(const CCameraData& camera) {
    const char separator = '\x1f';
    return camera.m_name + separator + camera.m_type + separator + camera.m_createdTime +
           separator + camera.m_deviceId + separator + camera.m_ipUrl + separator +
           std::to_string(camera.m_ipPort) + separator + camera.m_ipUser + separator +
           camera.m_ipPassword;
}

bool NetworkSettingsDiffer(const CCameraData& a, const CCameraData& b) {
    return a.m_ipUrl != b.m_ipUrl || a.m_ipPort != b.m_ipPort || a.m_ipUser != b.m_ipUser ||
           a.m_ipPassword != b.m_ipPassword;
}

std::unique_ptr<CCaptureSource> MakeNetworkSource(const CCameraData& data, CClock* clock) {
    const SIpCameraSettings settings{data.m_ipUrl, data.m_ipPort, data.m_ipUser, data.m_ipPassword};
    // Pictures are fetched on the source's own thread, so a slow camera never
    // holds up a tick, and kept at the camera's own size: the device's
    // buffers follow it as they follow a stream's.
    return CreateNetworkCameraSource(settings, data.m_name, kOwnPictureSize, clock);
}

} // namespace

CCameraSetup::CCameraSetup(CSysData& sysData, CClock& clock, CUserNotifier& notifier,
                           CEventLoop& loop, bool demo, const SDeviceHooks& hooks, LogFn log)
    : m_sysData(sysData), m_clock(clock), m_notifier(notifier), m_loop(loop), m_demo(demo),
      m_log(std::move(log)) {
    hooks.ApplyTo(m_devices);
    // The display clock runs on its own thread; buffers are resized, and lost
    // inputs told, on this one.
    m_devices.SetSizeChanged([this](int device) { m_loop.Post(kMsgDeviceSizeChanged, 0, device); });
    m_devices.SetFailureChanged([this](int device, int failure) {
        m_loop.Post(kMsgDeviceFailureChanged, failure, device);
    });
    m_devices.SetLiveChanged([this](int device, bool live) {
        m_loop.Post(kMsgDeviceLiveChanged, live ? 1 : 0, device);
    });
}

void CCameraSetup::RegisterRoutes(CMessageRouter& router) {
    // 2206: rescan the capture devices quietly, bind the cameras to the new
    // table and open their sources again; returns the device count.
    router.Add(kMsgRescanDevices, [this](intptr_t, intptr_t) { return long{RescanAndRebind()}; });
    // 2237: add every attached device no camera uses as a new camera; returns
    // how many were added.
    router.Add(kMsgAddAttachedCameras,
               [this](intptr_t, intptr_t) { return long{AddAttachedCameras()}; });
    // 2244 from the add-camera wizard: lParam 0 sets the preview flag to
    // wParam; lParam 1 closes the source of device wParam when the wizard
    // opened it for its preview (a camera's live source stays open).
    router.Add(kMsgWizardPreview, [this](intptr_t wParam, intptr_t lParam) {
        const int device = static_cast<int>(wParam);
        if (lParam == 0) {
            m_wizardPreview = wParam != 0;
        } else if (lParam == 1 && device >= 0 && device < kSlotCount &&
                   m_openedForPreview[device]) {
            m_openedForPreview[device] = false;
            m_devices.Close(device);
        }
        return 0L;
    });
    // Device lParam's reason for giving no picture is now wParam.
    router.Add(kMsgDeviceFailureChanged, [this](intptr_t failure, intptr_t device) {
        OnFailureChanged(static_cast<int>(device), static_cast<EStreamFailure>(failure));
        return 0L;
    });
    // 2247: device lParam's source lost its input (wParam 0) or has it back.
    router.Add(kMsgDeviceLiveChanged, [this](intptr_t live, intptr_t device) {
        OnLiveChanged(static_cast<int>(device), live != 0);
        return 0L;
    });
    // 2246: device lParam's source delivers another size; its buffers follow.
    router.Add(kMsgDeviceSizeChanged, [this](intptr_t, intptr_t device) {
        m_devices.ResizeBuffers(static_cast<int>(device));
        return 0L;
    });
}

void CCameraSetup::Start() {
    SetUpCameras();
}

void CCameraSetup::Stop() {
    m_devices.StopDisplayClock();
    m_devices.CloseAll();
}

std::string CCameraSetup::NowText() const {
    return CreatedTimeText(m_clock.LocalTime());
}

void CCameraSetup::SetUpCameras() {
    // A machine without any capture device is told so once, at start-up,
    // unless every camera it watches is a network camera: then nothing is
    // missing, and a box at every start would only be noise.
    bool onlyNetworkCameras = m_sysData.GetCameraCount() > 0;
    for (int camera = 0; camera < m_sysData.GetCameraCount(); ++camera) {
        onlyNetworkCameras = onlyNetworkCameras && m_sysData.GetCamera(camera).IsNetworkCamera();
    }
    RescanDevices(onlyNetworkCameras);
    // A first demonstration run gets one Demo Camera to watch: the first demo
    // row is added as an attached camera would be; the binding below then
    // ties it to its row in the whole table.
    const std::string now = NowText();
    if (m_demo && m_sysData.GetCameraCount() == 0) {
        const SCaptureDeviceInfo(&table)[kSlotCount] = m_devices.Table();
        for (int device = 0; device < m_devices.Count(); ++device) {
            if (CDemoCaptureSource::SceneOfId(table[device].deviceId) > 0) {
                BindCameras(m_sysData, &table[device], 1, true, now);
                break;
            }
        }
    }
    BindCameras(m_sysData, m_devices.Table(), m_devices.Count(), false, now);
    AssignSlots();
    OpenCameraSources();
    OpenNetworkCameras();
    m_devices.StartDisplayClock();
}

int CCameraSetup::RescanDevices(bool quiet) {
    // A scan closes the network rows; OpenNetworkCameras makes them again.
    m_networkDevice.clear();
    int errorCode = 0;
    std::unique_lock<std::mutex> guard;
    if (m_scanGuard) {
        guard = m_scanGuard();
    }
    int count = m_devices.Scan(m_demo, &errorCode);
    if (guard.owns_lock()) {
        guard.unlock();
    }
    if (count < 0) {
        const char* text = CaptureErrorText(errorCode);
        m_lastDeviceError = text ? text : kCaptureLastResortText;
        if (!quiet) {
            m_notifier.Show("Corvane Vigilo", m_lastDeviceError, CUserNotifier::EIcon::Warning);
        }
    }
    return count;
}

// A rescan keeps the sources of devices that are still there; the cameras
// are bound to the new table and the sources of new or returned devices
// opened, so a device that came back is picked up and the others go on.
int CCameraSetup::RescanAndRebind() {
    int count = RescanDevices(true);
    m_openedForPreview.fill(false);
    BindCameras(m_sysData, m_devices.Table(), m_devices.Count(), false, NowText());
    AssignSlots();
    OpenCameraSources();
    OpenNetworkCameras();
    return count;
}

std::vector<int> CCameraSetup::SlotsLosingTheirCamera(const CSysData& changed) const {
    std::vector<int> slots;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const CCameraData* shown = m_sysData.FindCamera(m_slots.CameraAt(slot));
        if (shown == nullptr) {
            continue;
        }
        // The slots are given the cameras in table order.
        const CCameraData* next = changed.FindCamera(slot);
        if (next == nullptr || CameraKey(*next) != CameraKey(*shown)) {
            slots.push_back(slot);
        }
    }
    return slots;
}

void CCameraSetup::CameraTableChanged() {
    // The network rows follow their cameras to their new indexes; the rows
    // of deleted cameras close.
    std::map<int, SNetworkRow> moved;
    std::vector<bool> claimed(m_sysData.GetCameraCount(), false);
    for (const auto& [camera, row] : m_networkDevice) {
        int found = -1;
        for (int index = 0; index < m_sysData.GetCameraCount() && found < 0; ++index) {
            const CCameraData& data = m_sysData.GetCamera(index);
            if (!claimed[index] && data.IsNetworkCamera() && CameraKey(data) == row.key) {
                found = index;
            }
        }
        if (found >= 0) {
            claimed[found] = true;
            moved[found] = row;
        } else {
            m_devices.RemoveNetworkSource(row.device);
        }
    }
    m_networkDevice = std::move(moved);
    BindCameras(m_sysData, m_devices.Table(), m_devices.Count(), false, NowText());
    AssignSlots();
    CloseUnusedSources();
    OpenCameraSources();
    OpenNetworkCameras();
}

void CCameraSetup::CameraSettingsChanged(int camera, const CCameraData& before) {
    const CCameraData* found = m_sysData.FindCamera(camera);
    if (found == nullptr) {
        return;
    }
    const CCameraData& now = *found;
    const auto row = m_networkDevice.find(camera);
    if (now.IsNetworkCamera() && before.IsNetworkCamera()) {
        if (NetworkSettingsDiffer(now, before) || now.m_enabled != before.m_enabled) {
            // Only this camera reconnects; the others keep their streams.
            ReconnectNetworkCamera(camera);
        } else if (row != m_networkDevice.end()) {
            row->second.key = CameraKey(now);
            // The source names its camera in what it reports.
            if (CCaptureSource* source = m_devices.Source(row->second.device)) {
                source->m_displayName = now.m_name;
            }
        }
        return;
    }
    const bool sourceChanged = now.m_enabled != before.m_enabled ||
                               now.m_deviceId != before.m_deviceId ||
                               now.m_deviceDisplayName != before.m_deviceDisplayName ||
                               now.m_type != before.m_type || NetworkSettingsDiffer(now, before);
    if (!sourceChanged) {
        return;
    }
    if (row != m_networkDevice.end()) {
        m_devices.RemoveNetworkSource(row->second.device);
        m_networkDevice.erase(row);
    }
    // The devices did not change: the cameras are bound to the same table.
    BindCameras(m_sysData, m_devices.Table(), m_devices.Count(), false, NowText());
    CloseUnusedSources();
    OpenCameraSources();
    OpenNetworkCameras();
}

void CCameraSetup::ReconnectNetworkCamera(int camera) {
    const CCameraData& data = m_sysData.GetCamera(camera);
    const auto row = m_networkDevice.find(camera);
    if (data.m_enabled != 1 || !IsShown(camera)) {
        if (row != m_networkDevice.end()) {
            m_devices.RemoveNetworkSource(row->second.device);
            m_networkDevice.erase(row);
        }
        return;
    }
    if (row == m_networkDevice.end()) {
        OpenNetworkCameras();
        return;
    }
    const int device = row->second.device;
    row->second.key = CameraKey(data);
    if (m_devices.ReplaceNetworkSource(device, MakeNetworkSource(data, &m_clock)) &&
        m_devices.Open(device) == 1) {
        m_devices.SetRefreshed(device, true);
    }
}

bool CCameraSetup::IsShown(int camera) const {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (m_slots.CameraAt(slot) == camera) {
            return true;
        }
    }
    return false;
}

void CCameraSetup::CloseUnusedSources() {
    for (auto it = m_networkDevice.begin(); it != m_networkDevice.end();) {
        const CCameraData* data = m_sysData.FindCamera(it->first);
        if (data == nullptr || data->m_enabled != 1 || !IsShown(it->first)) {
            m_devices.RemoveNetworkSource(it->second.device);
            it = m_networkDevice.erase(it);
        } else {
            ++it;
        }
    }
    std::array<bool, kSlotCount> used{};
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const int camera = m_slots.CameraAt(slot);
        const CCameraData* data = m_sysData.FindCamera(camera);
        const int device = DeviceForCamera(camera);
        if (data != nullptr && data->m_enabled == 1 && device >= 0 && device < kSlotCount) {
            used[device] = true;
        }
    }
    for (int device = 0; device < m_devices.Count(); ++device) {
        const CCaptureSource* source = m_devices.Source(device);
        if (source != nullptr && source->IsOpened() && !used[device] &&
            !m_openedForPreview[device]) {
            m_devices.Close(device);
        }
    }
}

int CCameraSetup::AddAttachedCameras() {
    int added = BindCameras(m_sysData, m_devices.Table(), m_devices.Count(), true, NowText());
    if (added > 0) {
        AssignSlots();
    }
    // Rebound cameras get their sources too, and a camera whose source does
    // not open is "Not Found", never "Available".
    OpenCameraSources();
    return added;
}

void CCameraSetup::AssignSlots() {
    m_slots.AssignInOrder(m_sysData.GetCameraCount());
    if (m_slotsAssigned) {
        m_slotsAssigned();
    }
}

void CCameraSetup::OpenCameraSources() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        int camera = m_slots.CameraAt(slot);
        if (camera < 0) {
            continue;
        }
        CCameraData& data = m_sysData.GetCamera(camera);
        if (!data.IsWebcam() || data.m_enabled != 1 || !data.IsAvailable()) {
            continue;
        }
        int device = DeviceForCamera(camera);
        if (device < 0 || m_devices.Open(device) != 1) {
            data.SetNotFound();
            int code = device < 0 ? 0 : m_devices.Source(device)->LastError();
            if (code != 0) {
                const char* text = CaptureErrorText(code);
                m_notifier.Show(kAppName, text ? text : kCaptureLastResortText,
                                CUserNotifier::EIcon::Warning);
            }
            continue;
        }
        // Shown cameras are refreshed by the display clock; a camera's source
        // is no longer the wizard's to close.
        m_openedForPreview[device] = false;
        m_devices.SetRefreshed(device, true);
    }
}

void CCameraSetup::OpenNetworkCameras() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const int camera = m_slots.CameraAt(slot);
        if (camera < 0 || m_networkDevice.count(camera) != 0) {
            continue;
        }
        const CCameraData& data = m_sysData.GetCamera(camera);
        if (!data.IsNetworkCamera() || data.m_enabled != 1) {
            continue;
        }
        const int device = m_devices.AddNetworkSource(MakeNetworkSource(data, &m_clock));
        if (device < 0) {
            continue;
        }
        m_networkDevice[camera] = SNetworkRow{device, CameraKey(data)};
        if (m_devices.Open(device) == 1) {
            m_devices.SetRefreshed(device, true);
        }
    }
}

int CCameraSetup::OpenForPreview(int device) {
    const CCaptureSource* source = m_devices.Source(device);
    if (source == nullptr) {
        return 0;
    }
    const bool wasOpen = source->IsOpened() != 0;
    if (m_devices.Open(device) != 1) {
        return 0;
    }
    if (!wasOpen) {
        m_openedForPreview[device] = true;
    }
    return 1;
}

std::string CCameraSetup::CameraNameOfDevice(int device) const {
    for (int camera = 0; camera < m_sysData.GetCameraCount(); ++camera) {
        if (DeviceForCamera(camera) == device) {
            return m_sysData.GetCamera(camera).m_name;
        }
    }
    return m_devices.Table()[device].displayName;
}

void CCameraSetup::OnLiveChanged(int device, bool live) {
    if (device < 0 || device >= m_devices.RowCount()) {
        return;
    }
    const std::string name = CameraNameOfDevice(device);
    if (live) {
        // The picture before the loss says nothing about the scene now: the
        // first new frame becomes the reference, so no false alarm follows.
        m_devices.ForgetReference(device);
        m_log("The video of the camera - " + name + " is back.");
    } else {
        m_log("The video of the camera - " + name + " was lost; reconnecting.");
    }
}

void CCameraSetup::OnFailureChanged(int device, EStreamFailure failure) {
    // Only a new reason is worth a line; pictures coming back are told by
    // the live change.
    if (device < 0 || device >= m_devices.RowCount() || failure == EStreamFailure::None) {
        return;
    }
    m_log("No picture from the camera - " + CameraNameOfDevice(device) + ": " +
          StreamFailureText(failure));
}

bool CCameraSetup::IsCameraLost(int camera) const {
    const int device = DeviceForCamera(camera);
    return device >= 0 && !m_devices.IsLive(device);
}

int CCameraSetup::DeviceForCamera(int camera) const {
    const CCameraData* found = m_sysData.FindCamera(camera);
    if (found == nullptr) {
        return -1;
    }
    const CCameraData& data = *found;
    if (data.IsNetworkCamera()) {
        const auto row = m_networkDevice.find(camera);
        return row != m_networkDevice.end() ? row->second.device : -1;
    }
    if (!data.IsWebcam() || data.m_captureIndex < 0 || data.m_captureIndex >= m_devices.Count()) {
        return -1;
    }
    return data.m_captureIndex;
}

void CCameraSetup::RefreshReference(int slot) {
    int device = DeviceForCamera(m_slots.CameraAt(slot));
    if (device < 0) {
        return;
    }
    if (m_devices.TakeCurrentFrame(device)) {
        m_devices.DetectorFrames(device).CopyCurrentToReference();
    }
}
