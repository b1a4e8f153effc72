#pragma once

#include "base/Limits.h"

#include <array>

// Which camera each of the sixteen slots shows: a camera index, or -1 for an
// empty slot. The camera set-up owns and assigns it; everyone else reads it.
class CSlotCameras {
public:
    CSlotCameras() { m_camera.fill(-1); }

    // The camera index of the slot; -1 for an empty slot or one outside 0..15.
    int CameraAt(int slot) const { return IsValidSlot(slot) ? m_camera[slot] : -1; }
    bool IsOccupied(int slot) const { return CameraAt(slot) != -1; }
    // Every slot's camera index, for services that keep a reference to them.
    const std::array<int, kSlotCount>& All() const { return m_camera; }
    // The next or previous occupied slot after `from`, wrapping around; `from`
    // itself when no other slot is occupied, -1 when none is.
    int NextOccupied(int from, int step) const;
    int LastOccupied() const;

    // Slot i shows camera i, for the first sixteen cameras of the table; the
    // other slots are empty.
    void AssignInOrder(int cameraCount);

private:
    std::array<int, kSlotCount> m_camera;
};
