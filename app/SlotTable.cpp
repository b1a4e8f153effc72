/*
 * Holds per-slot flags for camera, alerts, recording and redraw in fixed arrays, with queries over
 * them. Clear, run by the constructor, gives the all-empty starting state.
 */
#include "app/SlotTable.h"

void CSlotTable::Clear() {
    m_slotCamera.fill(-1);
    m_slotAlertOn.fill(0);
    for (auto& row : m_alertLock) {
        row.fill(0);
    }
    for (auto& row : m_alertLockAge) {
        row.fill(0);
    }
    for (auto& row : m_recRunning) {
        row.fill(0);
    }
    m_slotRefresh.fill(0);
    // The current slot goes back to 0 whether or not slot 0 is occupied.
    m_currentSlot = 0;
}

bool CSlotTable::IsOccupied(int slot) const {
    return IsValidSlot(slot) && m_slotCamera[slot] != -1;
}

bool CSlotTable::AnyAlertServices() const {
    for (int on : m_slotAlertOn) {
        if (on) {
            return true;
        }
    }
    return false;
}

bool CSlotTable::AnyUserRecording() const {
    for (int kind = 0; kind < kRecKindCount; ++kind) {
        // The cache flag marks recording for the pre-event buffer, not a user cause, so it is left
        // out.
        if (kind == kRecCache) {
            continue;
        }
        for (int on : m_recRunning[kind]) {
            if (on) {
                return true;
            }
        }
    }
    return false;
}

int CSlotTable::NextOccupied(int from, int step) const {
    if (!IsValidSlot(from)) {
        from = 0;
    }
    for (int i = 1; i <= kSlotCount; ++i) {
        // With step -1 from slot 0, adding kSlotCount turns -1 into 15; `from` itself is tried
        // last, at i = kSlotCount.
        int slot = ((from + step * i) % kSlotCount + kSlotCount) % kSlotCount;
        if (IsOccupied(slot)) {
            return slot;
        }
    }
    return -1;
}

int CSlotTable::LastOccupied() const {
    for (int slot = kSlotCount - 1; slot >= 0; --slot) {
        if (IsOccupied(slot)) {
            return slot;
        }
    }
    return -1;
}
