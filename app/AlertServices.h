#pragma once

#include "app/SlotTable.h"

#include <functional>
#include <string>

class CCameraData;
class CEventLoop;
class CSysData;

// Starts and stops a slot's alert services (messages 2188 and 2189) and runs the
// alert locks' one-second countdown (2215). The camera tick and the lock second
// run on timers 1001 and 1005 while at least one slot qualifies.
class CAlertServices {
public:
    using LogFn = std::function<void(const std::string& text)>;
    // Closes the slot's recording of one cause; the recorder arrives later, so
    // the controller passes what it has.
    using StopRecordingFn = std::function<void(int slot, ERecordKind kind)>;
    // Called for each slot whose locks were set at the start of the second, to
    // refresh its reference frame.
    using RefreshReferenceFn = std::function<void(int slot)>;

    CAlertServices(CSlotTable& slots, CSysData& sysData, CEventLoop& loop, LogFn log);

    void SetStopRecording(StopRecordingFn fn) { m_stopRecording = std::move(fn); }
    void SetRefreshReference(RefreshReferenceFn fn) { m_refreshReference = std::move(fn); }

    // 2188. Returns 0.
    long Start(int slot);
    // 2189. Returns -1 when the slot's services are not on, else 0.
    long Stop(int slot);
    // 2215.
    long OnAlertSecond();

    // Whether a camera gives its alert services anything to do: available,
    // enabled, and some motion or period alert checked or a scheduled event.
    static bool CameraQualifies(const CCameraData& camera);

private:
    const CCameraData* SlotCamera(int slot) const;

    CSlotTable& m_slots;
    CSysData& m_sysData;
    CEventLoop& m_loop;
    LogFn m_log;
    StopRecordingFn m_stopRecording;
    RefreshReferenceFn m_refreshReference;
};
