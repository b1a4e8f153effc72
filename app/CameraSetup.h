#pragma once

#include "app/Component.h"
#include "app/DeviceSet.h"
#include "app/SlotCameras.h"

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CClock;
class CCameraData;
class CEventLoop;
class CSysData;
class CUserNotifier;

// The cameras' set-up: scans the capture devices, binds the camera table to
// them, gives the slots their cameras and opens the sources of the cameras
// shown. It owns the device set and the slot -> camera assignment; the rest
// of the controller reads them through the const accessors.
class CCameraSetup : public CComponent {
public:
    // Told after the slots were given their cameras again.
    using SlotsAssignedFn = std::function<void()>;

    // With `demo`, the Demo Camera devices are offered and a first start adds one.
    using LogFn = std::function<void(const std::string& text)>;

    CCameraSetup(CSysData& sysData, CClock& clock, CUserNotifier& notifier, CEventLoop& loop,
                 bool demo, const SDeviceHooks& hooks, LogFn log);

    void SetSlotsAssigned(SlotsAssignedFn fn) { m_slotsAssigned = std::move(fn); }
    // Held around every device scan: a scan moves the frame buffers that other
    // threads (the recording clock) read.
    using ScanGuardFn = std::function<std::unique_lock<std::mutex>()>;
    void SetScanGuard(ScanGuardFn fn) { m_scanGuard = std::move(fn); }

    const CSlotCameras& Slots() const { return m_slots; }
    const CDeviceSet& Devices() const { return m_devices; }
    // For services inside the controller that grab from the sources.
    CDeviceSet& Devices() { return m_devices; }
    // The device a camera's frames come from; -1 for a camera that is not a
    // webcam bound to a device of the last scan.
    int DeviceForCamera(int camera) const;
    // The text of the last failed device scan.
    const std::string& LastDeviceError() const { return m_lastDeviceError; }
    // While the add-camera wizard previews a device (message 2244).
    bool IsWizardPreviewing() const { return m_wizardPreview; }

    // Makes the newest frame of the slot's camera its detector's reference.
    void RefreshReference(int slot);
    // The camera's source has lost its input and is reconnecting; detection
    // must not run on its frozen last picture meanwhile.
    bool IsCameraLost(int camera) const;

    // The add-camera wizard's preview of a device: opens its source when it
    // is not open; 1 when it is open afterwards. Only a source opened here is
    // closed again by the wizard (message 2244, lParam 1).
    int OpenForPreview(int device);
    // The slots that would show another camera, or none, once the camera
    // table is `changed`: what runs on them (recordings, alert services)
    // belongs to the camera they show now.
    std::vector<int> SlotsLosingTheirCamera(const CSysData& changed) const;
    // The camera table was changed by the camera manager or the wizard
    // (added, deleted, reordered): the cameras are bound again to the devices
    // of the last scan, the slots given their cameras and the sources of new
    // cameras opened. A network camera keeps its source, and its stream,
    // under its new index; the sources no shown camera uses any more close.
    void CameraTableChanged();
    // Camera `camera`'s settings were replaced; `before` is the old record.
    // A network camera whose address or login changed reconnects alone; a
    // renamed one is told its new name.
    void CameraSettingsChanged(int camera, const CCameraData& before);
    void StartDisplayClock() { m_devices.StartDisplayClock(); }
    void StopDisplayClock() { m_devices.StopDisplayClock(); }

    void RegisterRoutes(CMessageRouter& router) override;
    // Scans, binds, assigns the slots, opens the sources and starts the
    // display clock.
    void Start() override;
    // Stops the display clock and closes every source.
    void Stop() override;

private:
    void SetUpCameras();
    int RescanDevices(bool quiet);
    int RescanAndRebind();
    int AddAttachedCameras();
    void AssignSlots();
    void OpenCameraSources();
    // Gives every shown, enabled network camera a row of the device set with
    // its source open (a scan drops those rows).
    void OpenNetworkCameras();
    // Gives the camera a new network source in its row (or a new row).
    void ReconnectNetworkCamera(int camera);
    // Closes the local sources and network rows that no shown, enabled camera
    // uses (a source the wizard or the device preview opened stays).
    void CloseUnusedSources();
    bool IsShown(int camera) const;
    void OnLiveChanged(int device, bool live);
    void OnFailureChanged(int device, EStreamFailure failure);
    std::string CameraNameOfDevice(int device) const;
    std::string NowText() const;

    CSysData& m_sysData;
    CClock& m_clock;
    CUserNotifier& m_notifier;
    CEventLoop& m_loop;
    bool m_demo;
    CDeviceSet m_devices;
    CSlotCameras m_slots;
    std::string m_lastDeviceError;
    // Set while the add-camera wizard previews a device.
    bool m_wizardPreview = false;
    // Devices whose source the wizard opened for its preview.
    std::array<bool, kSlotCount> m_openedForPreview{};
    // The device row of each network camera that has one, by camera index,
    // with what the camera was when the row was made, so that the row follows
    // its camera when the table is reordered.
    struct SNetworkRow {
        int device = -1;
        std::string key;
    };
    std::map<int, SNetworkRow> m_networkDevice;
    SlotsAssignedFn m_slotsAssigned;
    ScanGuardFn m_scanGuard;
    LogFn m_log;
};
