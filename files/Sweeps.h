#pragma once

#include "base/Clock.h"
#include "files/FreeSpace.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class CEventLog;
class CGeneralData;

// What a clean-up sweep did. A sweep of one folder stops at the first file it
// cannot delete; that file is named in `failed`.
struct SSweepResult {
    int deleted = 0;
    // The bytes of the deleted files.
    uint64_t deletedBytes = 0;
    std::vector<std::string> failed;
    // An oldest-first sweep found that deleting every file it may delete
    // would still leave less free space than asked, and deleted none.
    bool unreachable = false;
    int candidates = 0;
    uint64_t candidateBytes = 0;

    SSweepResult& operator+=(const SSweepResult& other);
};

// The files a sweep looks at: regular files directly in `folder` (no
// recursion) whose name ends in `extension` (ASCII case ignored; empty for
// every name) and does not start with "." (hidden), in the order the folder
// lists them. `mtime` is the last-write time.
struct SSweepFile {
    std::string path;
    std::time_t mtime = 0;
    uint64_t bytes = 0;
};
std::vector<SSweepFile> ListSweepFiles(const std::string& folder, const std::string& extension);

// Deletes every listed file whose age in whole days (now - mtime) / 86400,
// truncated, is at least `days`.
SSweepResult SweepFilesOlderThan(const std::string& folder, const std::string& extension, int days,
                                 std::time_t now);

// The listed file with the earliest last-write time strictly before `now`;
// of equal times the one listed first. An empty path when there is none.
SSweepFile FindOldestFile(const std::string& folder, const std::string& extension, std::time_t now);

// Old videos (*.avi in m_videoDir) and snapshots (*.jpg in m_snapshotDir) by
// age, when their delete-old flags are set.
SSweepResult SweepOldFiles(const CGeneralData& general, const CClock& clock);

// Oldest videos, then oldest snapshots, one at a time while their volume has
// less free space than the delete-oldest threshold. A folder whose files,
// all deleted, would still leave less than the threshold free keeps them
// all: deleting every recording and still being short helps no one.
SSweepResult SweepOldestFiles(const CGeneralData& general, const CClock& clock,
                              const CFreeSpaceQuery& freeSpace);

// Old files of the program folder's "log" (not m_logDir) by age.
SSweepResult SweepOldLogs(const CGeneralData& general, const std::string& programFolder,
                          const CClock& clock);

// The start-up clean-up, run once after the "Starts" log line: the three
// sweeps in order. When `log` is given, each sweep that deleted files says
// how many and how many MB, an oldest-first sweep that could not reach its
// threshold says so, and a file that could not be deleted is logged as
// "Failed to delete the file <path>".
SSweepResult RunStartupSweeps(const CGeneralData& general, const std::string& programFolder,
                              const CClock& clock, const CFreeSpaceQuery& freeSpace,
                              CEventLog* log);
