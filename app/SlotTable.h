#pragma once

#include "base/Limits.h"

#include <array>


// Alert kinds, in their array order.
enum EAlertKind {
    kAlertVideo = 0,
    kAlertSnapshot,
    kAlertSound,
    kAlertRunProgram,
    kAlertEmail,
    kAlertFtp,
    kAlertUrl,
    kAlertKindCount
};

// Causes a slot can record for; each has its own running flag.
enum ERecordKind { kRecVideo = 0, kRecPeriod, kRecScheduler, kRecMotion, kRecCache, kRecKindCount };

// The controller's sixteen display and service positions and their live state.
struct CSlotTable {
    std::array<int, kSlotCount> m_slotCamera;
    std::array<int, kSlotCount> m_slotAlertOn;
    std::array<std::array<int, kAlertKindCount>, kSlotCount> m_alertLock;
    std::array<std::array<int, kAlertKindCount>, kSlotCount> m_alertLockAge;
    std::array<std::array<int, kSlotCount>, kRecKindCount> m_recRunning;
    // Per-slot marks: the view of the slot waits for a redraw.
    std::array<int, kSlotCount> m_slotRefresh;
    int m_currentSlot = 0;

    CSlotTable() { Clear(); }

    // Every slot empty, every flag 0.
    void Clear();

    bool IsOccupied(int slot) const;
    bool AnyAlertServices() const;
    // Recording for a cause other than the pre-event cache.
    bool AnyUserRecording() const;

    // The next or previous occupied slot after `from`, wrapping around; `from`
    // itself when no other slot is occupied, -1 when none is.
    int NextOccupied(int from, int step) const;
    int LastOccupied() const;
};
