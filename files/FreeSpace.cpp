/*
 * Reads a volume's free space through statvfs and compares it with a MiB threshold; both queries
 * share one helper that differs only in the block count it uses.
 */
#include "files/FreeSpace.h"

#include <limits>
#include <sys/statvfs.h>

namespace {

int64_t SpaceKB(const std::string& folder, bool availableOnly) {
    // Bare names are written to the working folder, so an empty folder asks
    // about that one.
    struct statvfs info {};
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &info) != 0)
        return -1;
    // Multiplying in 128 bits keeps a huge block count times fragment size from overflowing; the
    // KiB result is capped at the int64 maximum.
    const unsigned __int128 bytes =
        static_cast<unsigned __int128>(availableOnly ? info.f_bavail : info.f_bfree) *
        static_cast<unsigned __int128>(info.f_frsize);
    const unsigned __int128 kb = bytes >> 10;
    constexpr auto kMax = static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max());
    return static_cast<int64_t>(kb > kMax ? kMax : kb);
}

} // namespace

int64_t GetFreeSpaceKB(const std::string& folder) {
    return SpaceKB(folder, false);
}

int64_t GetAvailableSpaceKB(const std::string& folder) {
    return SpaceKB(folder, true);
}

bool IsBelowThreshold(int64_t freeKB, int32_t thresholdMB) {
    if (freeKB < 0)
        return false;
    // E.g. 500 MiB is 512000 KiB: 511999 KiB free is below, 512000 is not.
    const int64_t thresholdKB = thresholdMB > 0 ? static_cast<int64_t>(thresholdMB) * 1024 : 0;
    return freeKB < thresholdKB;
}
