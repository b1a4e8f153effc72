#pragma once

// Vigilo watches at most sixteen cameras: the view and service slots, the
// capture device table and the per-camera web pictures all have this many.
constexpr int kSlotCount = 16;

inline bool IsValidSlot(int slot) {
    return slot >= 0 && slot < kSlotCount;
}
