/*
 * Keeps, for each camera slot, a lock flag and an age in seconds for every alert kind. Motion
 * calls Lock, and the once-a-second CountDown ages the set locks and clears each one whose age
 * passes the camera's delay from AlertDelaysOf. A slot or kind out of range is ignored rather than
 * indexed.
 */
#include "alerts/AlertLockTable.h"

#include "config/CameraData.h"

AlertFlags AlertDelaysOf(const CCameraData& camera) {
    AlertFlags delays{};
    for (int kind = 0; kind < kAlertKindCount; ++kind)
        delays[kind] = camera.Delay(static_cast<EAlertKind>(kind));
    return delays;
}

bool CAlertLockTable::IsValid(int slot, EAlertKind kind) {
    const int k = static_cast<int>(kind);
    return IsValidSlot(slot) && k >= 0 && k < kAlertKindCount;
}

void CAlertLockTable::Lock(int slot, EAlertKind kind) {
    if (!IsValid(slot, kind)) {
        return;
    }
    m_lock[slot][static_cast<int>(kind)] = 1;
    m_age[slot][static_cast<int>(kind)] = 0;
}

bool CAlertLockTable::IsLocked(int slot, EAlertKind kind) const {
    return IsValid(slot, kind) && m_lock[slot][static_cast<int>(kind)] != 0;
}

bool CAlertLockTable::AllLocked(int slot) const {
    if (!IsValidSlot(slot)) {
        return false;
    }
    for (int lock : m_lock[slot]) {
        if (!lock) {
            return false;
        }
    }
    return true;
}

bool CAlertLockTable::CountDown(int slot, const AlertFlags& delays) {
    if (!IsValidSlot(slot)) {
        return false;
    }
    bool anySet = false;
    for (int kind = 0; kind < kAlertKindCount; ++kind) {
        if (!m_lock[slot][kind]) {
            continue;
        }
        anySet = true;
        m_age[slot][kind] += 1;
        // Strictly greater: with a delay of 2 the lock holds at ages 1 and 2 and is released at
        // age 3, the third countdown after Lock. A delay of 0 releases it at the first countdown.
        if (m_age[slot][kind] > delays[kind]) {
            m_lock[slot][kind] = 0;
        }
    }
    return anySet;
}
