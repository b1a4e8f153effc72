#pragma once

#include "alerts/AlertLockTable.h"
#include "app/Component.h"
#include "base/Limits.h"

#include <array>
#include <functional>
#include <string>

class CCameraData;
class CEventLoop;
class CRecordingState;
class CSlotCameras;
class CSysData;

// A slot's alert services and alert locks: started and stopped by messages
// 2188 and 2189, the locks counted down by the one-second message 2215. The
// camera tick and the lock second run on timers 1001 and 1005 while at least
// one slot's camera gives them something to do.
class CAlertServices : public CComponent {
public:
    using LogFn = std::function<void(const std::string& text)>;
    // Called for each slot whose locks were set at the start of the second, to
    // refresh its reference frame.
    using RefreshReferenceFn = std::function<void(int slot)>;
    using AlertFlags = ::AlertFlags;
    // Takes over the whole one-second job (the alert dispatcher).
    using AlertSecondFn = std::function<long()>;

    // Stopping a slot's services ends its alert recordings through `recording`.
    CAlertServices(const CSlotCameras& slots, const CSysData& sysData, CRecordingState& recording,
                   CEventLoop& loop, LogFn log);

    void SetRefreshReference(RefreshReferenceFn fn) { m_refreshReference = std::move(fn); }
    // Once set, message 2215 runs `fn` instead of the countdown here.
    void SetAlertSecond(AlertSecondFn fn) { m_alertSecond = std::move(fn); }

    bool IsOn(int slot) const { return IsValidSlot(slot) && m_on[slot] != 0; }
    bool AnyOn() const;
    // Per alert kind of a slot (0..15): locked since it fired, and for how
    // many seconds.
    const AlertFlags& Locks(int slot) const { return m_locks.Locks(slot); }
    const AlertFlags& LockAges(int slot) const { return m_locks.Ages(slot); }
    // The locks themselves, for the dispatcher that sets and counts them.
    CAlertLockTable& LockTable() { return m_locks; }

    // An alert of this kind fired for the slot: it stays locked, its age
    // counting from 0, until the countdown releases it.
    void LockAlert(int slot, EAlertKind kind);

    void RegisterRoutes(CMessageRouter& router) override;
    // With "alert on start-up" set, the services start (2188) for every slot
    // whose camera fires by motion, period or scheduler.
    void Start() override;
    // Every slot's services stop (2189).
    void Stop() override;

    // Whether a camera gives its alert services anything to do: available,
    // enabled, and some motion or period alert checked or a scheduled event.
    static bool CameraQualifies(const CCameraData& camera);

private:
    long StartForSlot(int slot);
    long StopForSlot(int slot);
    long OnAlertSecond();
    const CCameraData* SlotCamera(int slot) const;

    const CSlotCameras& m_slots;
    const CSysData& m_sysData;
    CRecordingState& m_recording;
    CEventLoop& m_loop;
    LogFn m_log;
    RefreshReferenceFn m_refreshReference;
    std::array<int, kSlotCount> m_on{};
    AlertSecondFn m_alertSecond;
    CAlertLockTable m_locks;
};

// "vigilo --alerts": the alert services start (2188) for every occupied slot
// whose services are not on yet, whatever "alert on start-up" says. Run after
// the controller's start-up.
void StartAlertServicesOnEverySlot(const CAlertServices& alerts, const CSlotCameras& slots,
                                   CEventLoop& loop);
