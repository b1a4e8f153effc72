#pragma once

#include "base/Clock.h"
#include "base/Limits.h"

#include <array>
#include <string>
#include <vector>

// The pre-event segments of each slot: the files of the last seconds, oldest
// first, and when the newest one started.
class CSegmentCache {
public:
    // Seconds of pre-event video a camera may ask for (its offered range).
    static constexpr int kMaxSeconds = 15;
    static int ClampSeconds(int seconds);

    const std::vector<std::string>& Segments(int slot) const { return m_segments.at(slot); }
    // A new segment began now.
    void Add(int slot, const std::string& path, CClock::MonoTime started);
    CClock::MonoTime StartedAt(int slot) const { return m_started.at(slot); }

    // Deletes the oldest files so that at most `keep` remain.
    void Trim(int slot, int keep);
    // Deletes every file of the slot's list and empties it.
    void DeleteAll(int slot);

    // Deletes the segment files (*.avi) in the cache folder that no list of
    // this cache holds: those of a run that died before it could trim them.
    // Returns how many went.
    int RemoveUnowned(const std::string& folder) const;

private:
    std::array<std::vector<std::string>, kSlotCount> m_segments;
    std::array<CClock::MonoTime, kSlotCount> m_started{};
};
