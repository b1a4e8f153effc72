#pragma once

#include "base/PeriodicThread.h"
#include "capture/CaptureDevices.h"
#include "capture/CaptureSource.h"
#include "capture/FrameBuffer.h"
#include "detect/DeviceFrames.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

class CCameraData;

// The capture devices found by the last scan, one source per device, and each
// device's buffers: the current frame that the display clock fills and the
// detector's frames. Device index = row of the device table.
class CDeviceSet {
public:
    using SourceFactory = std::function<std::unique_ptr<CCaptureSource>(const std::string& id)>;
    using PlatformScan =
        std::function<int(SCaptureDeviceInfo (&)[kSlotCount], bool withDemo, int* errorCode)>;
    // Posts "device changed size" (2246) to the controller from the clock thread.
    using SizeChangedFn = std::function<void(int device)>;

    CDeviceSet();
    ~CDeviceSet();

    void SetSourceFactory(SourceFactory factory) { m_factory = std::move(factory); }
    void SetPlatformScan(PlatformScan scan) { m_scan = std::move(scan); }
    void SetSizeChanged(SizeChangedFn fn) { m_sizeChanged = std::move(fn); }
    // Told from the clock thread when a refreshed source loses its input or
    // gets it back.
    using LiveChangedFn = std::function<void(int device, bool live)>;
    void SetLiveChanged(LiveChangedFn fn) { m_liveChanged = std::move(fn); }
    // Told from the clock thread when a refreshed source's reason for giving
    // no picture changes (EStreamFailure as int; None once pictures come).
    using FailureChangedFn = std::function<void(int device, int failure)>;
    void SetFailureChanged(FailureChangedFn fn) { m_failureChanged = std::move(fn); }
    // Why the device's source last failed to give a picture; None while it
    // gives them, and for a device without a source.
    EStreamFailure Failure(int device) const;
    // The device has not lost its input (as the display clock last saw it); a
    // source that has not delivered yet counts as not lost.
    bool IsLive(int device) const {
        return IsValidDevice(device) && m_live[device].load() != kLiveLost;
    }
    // Replaces the display clock, e.g. by one a test steps by hand. Only while stopped.
    void SetDisplayClock(std::unique_ptr<CPeriodicThread> clock);

    // Scans again. A device found again keeps its source (open or not), its
    // buffers and its refresh mark, under its new row; new devices get an
    // unopened source; the sources of devices that went are closed. Returns the
    // device count, or -1 with *errorCode set when no device exists at all.
    int Scan(bool withDemo, int* errorCode);
    int Count() const { return m_count; }
    // Rows after the scanned devices hold network cameras' sources; a scan
    // closes them and the camera set-up adds them again. -1 when all sixteen
    // rows are taken.
    int AddNetworkSource(std::unique_ptr<CCaptureSource> source);
    // A network row's source is closed and dropped; the row stays empty (the
    // rows after it keep their numbers) until AddNetworkSource reuses it.
    void RemoveNetworkSource(int device);
    // Puts another source in a network row, closing the one it held: one
    // camera reconnects while the others go on. Returns false for a row that
    // is not a network row.
    bool ReplaceNetworkSource(int device, std::unique_ptr<CCaptureSource> source);
    bool IsNetworkRow(int device) const { return device >= m_count && device < RowCount(); }
    // Scanned devices and network rows together.
    int RowCount() const { return m_count + m_networkCount; }
    const SCaptureDeviceInfo (&Table() const)[kSlotCount] { return m_table; }
    CCaptureSource* Source(int device);
    const CCaptureSource* Source(int device) const;

    // Opens the device's source when it is not open and sizes its buffers.
    // Returns 1 when the source is open afterwards; 0 with LastError() of the
    // source when it failed.
    int Open(int device);
    void Close(int device);
    void CloseAll();

    // Re-sizes a device's buffers for its source's negotiated size.
    void ResizeBuffers(int device);

    // Which devices the display clock refreshes: shown in the current view or
    // recording. Safe to change while the clock runs.
    void SetRefreshed(int device, bool refreshed);
    bool IsRefreshed(int device) const;

    // The display clock: every 100 ms the refreshed devices' newest frames are
    // grabbed into their current-frame buffers.
    void StartDisplayClock();
    void StopDisplayClock();
    bool IsDisplayClockRunning() const;
    // One refresh, as the clock runs it.
    void RefreshFrames();

    CFrameBuffer& CurrentFrame(int device) { return Buffers(device).current; }
    // The device's current-frame buffer for readers; null for a device the
    // scan did not find.
    const CFrameBuffer* FindCurrentFrame(int device) const;
    CDeviceFrames& DetectorFrames(int device) { return Buffers(device).detector; }
    // The detector's next frame becomes its reference (after a lost input).
    void ForgetReference(int device);
    // Copies the newest whole frame into the detector's current frame. Returns
    // false before the first frame was grabbed and when the sizes differ (a
    // resize is pending).
    bool TakeCurrentFrame(int device);

private:
    struct SBuffers {
        CFrameBuffer current;
        CDeviceFrames detector;
    };

    static bool IsValidDevice(int device) { return device >= 0 && device < kSlotCount; }
    // A device's buffers, made when first needed: a scan makes them for its
    // rows while the display clock is stopped, so the clock never sees one
    // being made.
    SBuffers& Buffers(int device);
    // Installs a source in a row while the display clock is held off.
    void PutSource(int device, std::unique_ptr<CCaptureSource> source);

    SCaptureDeviceInfo m_table[kSlotCount] = {};
    int m_count = 0;
    int m_networkCount = 0;
    std::array<std::unique_ptr<CCaptureSource>, kSlotCount> m_sources;
    // Only devices that exist get buffers (a frame and the detector's planes
    // are over a megabyte at the smallest size).
    std::array<std::unique_ptr<SBuffers>, kSlotCount> m_buffers;
    std::array<std::atomic<bool>, kSlotCount> m_refreshed{};
    // Per device: not seen live yet, live, or lost after it had been live.
    static constexpr int kLiveUnknown = -1;
    static constexpr int kLiveYes = 1;
    static constexpr int kLiveLost = 0;
    std::array<std::atomic<int>, kSlotCount> m_live{};
    // Per device: the failure the clock last told of.
    std::array<std::atomic<int>, kSlotCount> m_failureTold{};
    std::unique_ptr<CPeriodicThread> m_displayClock;
    SourceFactory m_factory;
    PlatformScan m_scan;
    SizeChangedFn m_sizeChanged;
    LiveChangedFn m_liveChanged;
    FailureChangedFn m_failureChanged;
};

// Stand-ins for what a machine may not have: the device scan and the display
// clock's pacing. Tests give them to the controller; empty members keep the
// real ones.
struct SDeviceHooks {
    CDeviceSet::PlatformScan platformScan;
    std::function<std::unique_ptr<CPeriodicThread>()> displayClock;
    CDeviceSet::SourceFactory sourceFactory;

    void ApplyTo(CDeviceSet& devices) const;
};
