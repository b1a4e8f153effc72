#pragma once

#include "base/Clock.h"
#include "base/Limits.h"
#include "base/PeriodicThread.h"
#include "files/OutputNames.h"
#include "media/AviWriter.h"
#include "media/RecordFrame.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CCameraData;
class CRecordFrameSource;

// The recorders of every slot, one per record kind, and the recording clock
// that feeds them: every 100 ms, for each slot with a recording running, it
// takes the camera's newest frame, turns and captions it once and appends it
// to each running recorder of the slot. Flags, cameras and files are set on
// the controller's thread; the clock reads them on its own.
class CSlotRecorders {
public:
    // Told on the clock's thread when a write failed and closed the file.
    using WriteFailedFn = std::function<void(int slot, EVideoKind kind, const std::string& path)>;

    // `recordClock` null: a 100 ms clock in `clock`'s time.
    CSlotRecorders(CRecordFrameSource& frames, CClock& clock,
                   std::unique_ptr<CPeriodicThread> recordClock = nullptr);
    ~CSlotRecorders();
    CSlotRecorders(const CSlotRecorders&) = delete;
    CSlotRecorders& operator=(const CSlotRecorders&) = delete;

    void SetWriteFailed(WriteFailedFn fn) { m_writeFailed = std::move(fn); }
    CRecordFrameSource& FrameSource() { return m_frames; }

    CAviWriter& Writer(int slot, EVideoKind kind);
    const CAviWriter& Writer(int slot, EVideoKind kind) const;

    bool IsRunning(int slot, EVideoKind kind) const;
    void SetRunning(int slot, EVideoKind kind, bool running);
    bool AnyRunning(int slot) const;
    bool AnyRunning() const;

    // The camera record the clock takes the slot's frames, view type and
    // caption from; a copy, so the controller may change its own meanwhile.
    void SetCamera(int slot, const CCameraData& camera);

    bool StartClock();
    void StopClock();
    bool IsClockRunning() const { return m_clock->IsRunning(); }

    // One tick, as the clock runs it.
    void Tick();
    // Keeps ticks out while held, e.g. while the capture devices are rescanned.
    std::unique_lock<std::mutex> HoldTicks() { return std::unique_lock(m_tickMutex); }

private:
    void TickSlot(int slot);
    // The size of the slot's open files, for a frame made without a camera.
    SFrameSize RecordedSize(int slot) const;

    CRecordFrameSource& m_frames;
    CClock& m_time;
    std::unique_ptr<CPeriodicThread> m_clock;
    WriteFailedFn m_writeFailed;
    std::array<std::array<CAviWriter, kVideoKindCount>, kSlotCount> m_writers;
    std::array<std::array<std::atomic<bool>, kVideoKindCount>, kSlotCount> m_running{};
    mutable std::mutex m_cameraMutex;
    std::array<std::shared_ptr<const CCameraData>, kSlotCount> m_cameras;
    // The clock's own scratch, used under m_tickMutex.
    std::mutex m_tickMutex;
    std::vector<uint8_t> m_frame;
    CRecordFrame m_prepared;
};
