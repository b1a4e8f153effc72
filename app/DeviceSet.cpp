#include "app/DeviceSet.h"

#include "capture/CaptureSourceFactory.h"
#include "detect/MotionKernel.h"
#include "detect/YuvLuma.h"

#include <algorithm>
#include <cstring>

CDeviceSet::CDeviceSet()
    : m_displayClock(std::make_unique<CPeriodicThread>()),
      m_factory([](const std::string& id) { return CreateCaptureSource(id); }),
      m_scan([](SCaptureDeviceInfo (&table)[kSlotCount], bool withDemo, int* errorCode) {
          return ScanCaptureDevices(table, withDemo, errorCode);
      }) {
    // Stream readers work out each frame's luma for the detector.
    SetFrameLuma([](const uint8_t* bgr, uint8_t* luma, std::size_t pixels) {
        LumaPixels(BestMotionKernel(), bgr, luma, pixels);
    });
    // Decoded stream pictures need no BGR for it.
    SetYuvLuma(LumaFromYuv);
    for (auto& flag : m_refreshed) {
        flag.store(false);
    }
    for (auto& state : m_live) {
        state.store(kLiveUnknown);
    }
}

CDeviceSet::~CDeviceSet() {
    StopDisplayClock();
    CloseAll();
}

void CDeviceSet::SetDisplayClock(std::unique_ptr<CPeriodicThread> clock) {
    m_displayClock->Stop();
    m_displayClock = std::move(clock);
}

int CDeviceSet::Scan(bool withDemo, int* errorCode) {
    // The clock must not grab from sources that are about to move or go.
    bool clockWasRunning = IsDisplayClockRunning();
    StopDisplayClock();

    const int oldCount = m_count;
    // Network rows are made again by their owner after every scan.
    const int oldRows = m_count + m_networkCount;
    m_networkCount = 0;
    SCaptureDeviceInfo oldTable[kSlotCount];
    std::copy(std::begin(m_table), std::end(m_table), std::begin(oldTable));
    std::array<std::unique_ptr<CCaptureSource>, kSlotCount> oldSources;
    std::array<std::unique_ptr<SBuffers>, kSlotCount> oldBuffers;
    std::array<bool, kSlotCount> oldRefreshed{};
    std::array<int, kSlotCount> oldLive{};
    for (int device = 0; device < kSlotCount; ++device) {
        oldSources[device] = std::move(m_sources[device]);
        oldBuffers[device] = std::move(m_buffers[device]);
        oldRefreshed[device] = m_refreshed[device].load();
        oldLive[device] = m_live[device].load();
        m_refreshed[device].store(false);
        m_live[device].store(kLiveUnknown);
        m_failureTold[device].store(0);
    }

    std::fill(std::begin(m_table), std::end(m_table), SCaptureDeviceInfo{});
    int count = m_scan(m_table, withDemo, errorCode);
    m_count = count < 0 ? 0 : std::min(count, kSlotCount);
    for (int device = 0; device < m_count; ++device) {
        // A device that is still there keeps its open source and its frames,
        // so a rescan does not interrupt the cameras that did not change.
        for (int old = 0; old < oldCount && old < oldRows; ++old) {
            if (oldSources[old] &&
                std::strcmp(oldTable[old].deviceId, m_table[device].deviceId) == 0) {
                m_sources[device] = std::move(oldSources[old]);
                m_buffers[device] = std::move(oldBuffers[old]);
                m_refreshed[device].store(oldRefreshed[old]);
                m_live[device].store(oldLive[old]);
                break;
            }
        }
        Buffers(device);
        if (!m_sources[device]) {
            m_sources[device] = m_factory(m_table[device].deviceId);
        }
        if (m_sources[device]) {
            m_sources[device]->m_displayName = m_table[device].displayName;
            m_sources[device]->m_deviceId = m_table[device].deviceId;
        }
    }
    // Devices that went, or came back under another row, close.
    for (auto& source : oldSources) {
        if (source) {
            source->Close();
        }
    }
    if (clockWasRunning) {
        StartDisplayClock();
    }
    return count;
}

CDeviceSet::SBuffers& CDeviceSet::Buffers(int device) {
    if (!m_buffers[device]) {
        m_buffers[device] = std::make_unique<SBuffers>();
    }
    return *m_buffers[device];
}

CCaptureSource* CDeviceSet::Source(int device) {
    return IsValidDevice(device) ? m_sources[device].get() : nullptr;
}

const CCaptureSource* CDeviceSet::Source(int device) const {
    return IsValidDevice(device) ? m_sources[device].get() : nullptr;
}

EStreamFailure CDeviceSet::Failure(int device) const {
    const CCaptureSource* source = Source(device);
    return source != nullptr ? source->LastFailure() : EStreamFailure::None;
}

const CFrameBuffer* CDeviceSet::FindCurrentFrame(int device) const {
    return IsValidDevice(device) && m_buffers[device] ? &m_buffers[device]->current : nullptr;
}

int CDeviceSet::Open(int device) {
    CCaptureSource* source = Source(device);
    if (!source) {
        return 0;
    }
    if (!source->IsOpened()) {
        // A network row's source knows its own address.
        const std::string id = device < m_count ? m_table[device].deviceId : source->m_deviceId;
        if (source->Open(id) != 1) {
            return 0;
        }
        ResizeBuffers(device);
    }
    return 1;
}

void CDeviceSet::Close(int device) {
    if (CCaptureSource* source = Source(device)) {
        SetRefreshed(device, false);
        m_live[device].store(kLiveUnknown);
        source->Close();
    }
}

void CDeviceSet::CloseAll() {
    for (int device = 0; device < kSlotCount; ++device) {
        Close(device);
    }
}

void CDeviceSet::ResizeBuffers(int device) {
    CCaptureSource* source = Source(device);
    if (!source) {
        return;
    }
    SFrameSize size = source->Size();
    Buffers(device).current.Resize(size);
    Buffers(device).detector.Resize(size.width, size.height);
}

void CDeviceSet::SetRefreshed(int device, bool refreshed) {
    if (IsValidDevice(device)) {
        m_refreshed[device].store(refreshed);
    }
}

bool CDeviceSet::IsRefreshed(int device) const {
    return IsValidDevice(device) && m_refreshed[device].load();
}

void CDeviceSet::StartDisplayClock() {
    m_displayClock->Start([this] { RefreshFrames(); }, "display");
}

void CDeviceSet::StopDisplayClock() {
    m_displayClock->Stop();
}

bool CDeviceSet::IsDisplayClockRunning() const {
    return m_displayClock->IsRunning();
}

int CDeviceSet::AddNetworkSource(std::unique_ptr<CCaptureSource> source) {
    if (!source) {
        return -1;
    }
    // A row a removed camera left is taken first, so that adding and
    // deleting cameras does not use up the sixteen rows.
    for (int device = m_count; device < RowCount(); ++device) {
        if (!m_sources[device]) {
            PutSource(device, std::move(source));
            return device;
        }
    }
    const int device = RowCount();
    if (device >= kSlotCount) {
        return -1;
    }
    PutSource(device, std::move(source));
    ++m_networkCount;
    return device;
}

void CDeviceSet::RemoveNetworkSource(int device) {
    if (IsNetworkRow(device)) {
        PutSource(device, nullptr);
    }
}

bool CDeviceSet::ReplaceNetworkSource(int device, std::unique_ptr<CCaptureSource> source) {
    if (!IsNetworkRow(device) || !source) {
        return false;
    }
    PutSource(device, std::move(source));
    return true;
}

void CDeviceSet::PutSource(int device, std::unique_ptr<CCaptureSource> source) {
    // The clock must not grab from a source being replaced, nor see a row
    // being made.
    const bool clockWasRunning = IsDisplayClockRunning();
    StopDisplayClock();
    if (m_sources[device]) {
        m_sources[device]->Close();
    }
    Buffers(device);
    m_sources[device] = std::move(source);
    m_refreshed[device].store(false);
    m_live[device].store(kLiveUnknown);
    m_failureTold[device].store(0);
    if (clockWasRunning) {
        StartDisplayClock();
    }
}

void CDeviceSet::RefreshFrames() {
    for (int device = 0; device < m_count + m_networkCount; ++device) {
        CCaptureSource* source = m_sources[device].get();
        if (!source || !m_refreshed[device].load() || !source->IsOpened()) {
            continue;
        }
        // A source that lost its input is told once, and once again when it is
        // back; one that has not delivered its first frame yet is not lost.
        const bool live = source->IsLive();
        const int before = m_live[device].load();
        if (live && before != kLiveYes) {
            m_live[device].store(kLiveYes);
            if (before == kLiveLost && m_liveChanged) {
                m_liveChanged(device, true);
            }
        } else if (!live && before == kLiveYes) {
            m_live[device].store(kLiveLost);
            if (m_liveChanged) {
                m_liveChanged(device, false);
            }
        }
        // Each new reason is told once; a source that gives pictures again
        // clears it, so the same failure later is told again.
        const int failure = static_cast<int>(source->LastFailure());
        if (m_failureTold[device].exchange(failure) != failure && m_failureChanged) {
            m_failureChanged(device, failure);
        }
        if (Buffers(device).current.WriteFrom(*source) == CFrameBuffer::kWriteSizeChanged &&
            m_sizeChanged) {
            m_sizeChanged(device);
        }
    }
}

void CDeviceSet::ForgetReference(int device) {
    if (IsValidDevice(device)) {
        Buffers(device).detector.ForgetReference();
    }
}

bool CDeviceSet::TakeCurrentFrame(int device) {
    if (!IsValidDevice(device)) {
        return false;
    }
    // Before the display clock grabbed a first picture the buffer is black:
    // taken as a reference it would make the first real frame an alarm.
    if (Buffers(device).current.Sequence() == 0) {
        return false;
    }
    // Shared, not copied; a frame of another size would be read with the
    // wrong row length, and is refused.
    return Buffers(device).detector.ShareCurrent(Buffers(device).current.Share());
}

void SDeviceHooks::ApplyTo(CDeviceSet& devices) const {
    if (platformScan) {
        devices.SetPlatformScan(platformScan);
    }
    if (sourceFactory) {
        devices.SetSourceFactory(sourceFactory);
    }
    if (displayClock) {
        devices.SetDisplayClock(displayClock());
    }
}
