/*
 * Keeps the map from slots to cameras and searches it for occupied slots, wrapping in either
 * direction.
 */
#include "app/SlotCameras.h"

int CSlotCameras::NextOccupied(int from, int step) const {
    if (!IsValidSlot(from)) {
        from = 0;
    }
    for (int i = 1; i <= kSlotCount; ++i) {
        // The second modulo keeps backward steps in range: from slot 0 with step -1, (-1 % 16 +
        // 16) % 16 gives 15. Because i reaches kSlotCount, `from` itself is tried last.
        int slot = ((from + step * i) % kSlotCount + kSlotCount) % kSlotCount;
        if (IsOccupied(slot)) {
            return slot;
        }
    }
    return -1;
}

int CSlotCameras::LastOccupied() const {
    for (int slot = kSlotCount - 1; slot >= 0; --slot) {
        if (IsOccupied(slot)) {
            return slot;
        }
    }
    return -1;
}

void CSlotCameras::AssignInOrder(int cameraCount) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        m_camera[slot] = slot < cameraCount ? slot : -1;
    }
}
