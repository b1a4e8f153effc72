/*
 * Keeps, per slot, the ordered list of pre-event segment files and the start time of the newest
 * one, deleting files from disk as they fall off the front of a list; RemoveUnowned uses the lists
 * to clear leftover files in the cache folder.
 */
#include "files/SegmentCache.h"

#include "files/Sweeps.h"

#include <algorithm>
#include <unistd.h>

int CSegmentCache::ClampSeconds(int seconds) {
    return std::clamp(seconds, 0, kMaxSeconds);
}

void CSegmentCache::Add(int slot, const std::string& path, CClock::MonoTime started) {
    if (!IsValidSlot(slot))
        return;
    m_segments[slot].push_back(path);
    // Only the newest start is kept, overwritten by each Add.
    m_started[slot] = started;
}

void CSegmentCache::Trim(int slot, int keep) {
    if (!IsValidSlot(slot))
        return;
    std::vector<std::string>& list = m_segments[slot];
    keep = std::max(keep, 0);
    if (static_cast<int>(list.size()) <= keep)
        return;
    const auto drop = list.size() - static_cast<std::size_t>(keep);
    // unlink results are ignored and the entries leave the list either way, so a file that stays
    // on disk is then only removed by RemoveUnowned.
    for (std::size_t i = 0; i < drop; ++i)
        ::unlink(list[i].c_str());
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(drop));
}

void CSegmentCache::DeleteAll(int slot) {
    Trim(slot, 0);
}

int CSegmentCache::RemoveUnowned(const std::string& folder) const {
    int removed = 0;
    for (const SSweepFile& file : ListSweepFiles(folder, ".avi")) {
        // Ownership is exact string equality with the listed path JoinPath(folder, name), so
        // segments must be added under that same path form to be kept.
        const bool owned = std::any_of(m_segments.begin(), m_segments.end(), [&](const auto& list) {
            return std::find(list.begin(), list.end(), file.path) != list.end();
        });
        if (!owned && ::unlink(file.path.c_str()) == 0)
            ++removed;
    }
    return removed;
}
