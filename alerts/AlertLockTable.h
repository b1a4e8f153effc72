#pragma once

#include "base/Limits.h"
#include "detect/AlertKind.h"

#include <array>

class CCameraData;

using AlertFlags = std::array<int, kAlertKindCount>;

// The camera's detection delay, in seconds, for each alert kind.
AlertFlags AlertDelaysOf(const CCameraData& camera);

// Each slot's alert locks: a kind that motion started stays locked, its age
// counting whole seconds, until the age exceeds the camera's delay for it.
class CAlertLockTable {
public:
    // Locks the kind with its age back at 0; ignores a slot or kind out of range.
    void Lock(int slot, EAlertKind kind);
    bool IsLocked(int slot, EAlertKind kind) const;
    // True when every kind of the slot is locked (motion is not even measured).
    bool AllLocked(int slot) const;
    const AlertFlags& Locks(int slot) const { return m_lock.at(slot); }
    const AlertFlags& Ages(int slot) const { return m_age.at(slot); }

    // One second of the slot: every set lock ages by one and is released once
    // its age exceeds the kind's delay. Returns true when any lock was set at
    // the start of the second.
    bool CountDown(int slot, const AlertFlags& delays);

private:
    static bool IsValid(int slot, EAlertKind kind);

    std::array<AlertFlags, kSlotCount> m_lock{};
    std::array<AlertFlags, kSlotCount> m_age{};
};
