/*
 * Deletes old recordings, snapshots and logs by age, and deletes the oldest files first when free
 * space is short. Every sweep lists its candidates through ListSweepFiles, which keeps only
 * non-hidden regular files matching an extension. Each sweep stops at the first file it cannot
 * delete. Results are SSweepResult values summed with +=. RunStartupSweeps runs the age sweeps,
 * then the oldest-first sweeps, then the log sweep, and turns each result into event-log lines.
 */
#include "files/Sweeps.h"

#include "base/PathJoin.h"
#include "base/StringUtil.h"
#include "config/GeneralData.h"
#include "log/EventLog.h"

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::time_t kSecondsPerDay = 86400;

// Hidden names never match and an empty extension matches every other name; otherwise the name
// must be strictly longer than the extension and end in it, case ignored.
bool Matches(const std::string& name, const std::string& extension) {
    if (name.empty() || name[0] == '.')
        return false;
    if (extension.empty())
        return true;
    return name.size() > extension.size() &&
           EqualsNoCase(std::string_view(name).substr(name.size() - extension.size()), extension);
}

std::time_t NowSeconds(const CClock& clock) {
    return std::chrono::system_clock::to_time_t(clock.Now());
}

SSweepResult SweepOldest(const std::string& folder, const std::string& extension, int flag,
                         int thresholdMB, const CClock& clock, const CFreeSpaceQuery& freeSpace) {
    SSweepResult result;
    // Only the flag value 1 enables the sweep, and an empty folder setting is never swept.
    if (flag != 1 || folder.empty())
        return result;
    const int64_t freeKB = freeSpace.FreeKB(folder);
    // Nothing is deleted unless IsBelowThreshold says the folder is short of space.
    if (!IsBelowThreshold(freeKB, thresholdMB))
        return result;
    const std::time_t now = NowSeconds(clock);
    for (const SSweepFile& file : ListSweepFiles(folder, extension)) {
        // Files stamped at or after now are not counted, matching FindOldestFile, which only
        // returns files strictly older than now.
        if (file.mtime < now) {
            ++result.candidates;
            result.candidateBytes += file.bytes;
        }
    }
    // Adds the candidates' size in KB: 314572800 bytes of candidates adds 307200 KB. If even that
    // total is still below the threshold, nothing is deleted and the result is flagged
    // unreachable.
    if (IsBelowThreshold(freeKB + static_cast<int64_t>(result.candidateBytes / 1024),
                         thresholdMB)) {
        result.unreachable = true;
        return result;
    }
    for (;;) {
        // The folder is listed again with a fresh now for each deletion, so files that appeared or
        // vanished meanwhile are taken into account.
        const SSweepFile oldest = FindOldestFile(folder, extension, NowSeconds(clock));
        if (oldest.path.empty())
            break;
        // The first undeletable file ends the sweep; otherwise the next pass would pick that same
        // oldest file again.
        if (::unlink(oldest.path.c_str()) != 0) {
            result.failed.push_back(oldest.path);
            break;
        }
        ++result.deleted;
        result.deletedBytes += oldest.bytes;
        // Free space is asked again after each deletion, so only as many files go as it takes.
        if (!IsBelowThreshold(freeSpace.FreeKB(folder), thresholdMB))
            break;
    }
    return result;
}

std::string Megabytes(uint64_t bytes) {
    char text[32];
    // Binary megabytes with one decimal: 1572864 bytes gives "1.5 MB".
    std::snprintf(text, sizeof(text), "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

std::string Files(int count, const char* what) {
    // Gives "1 video file" or "3 image files"; 0 also takes the plural.
    return std::to_string(count) + " " + what + (count == 1 ? " file" : " files");
}

// One line for a sweep that did something or refused to.
void LogSweep(CEventLog& log, const SSweepResult& result, const std::string& done) {
    // A sweep that deleted nothing logs nothing here; RunStartupSweeps logs its failures.
    if (result.deleted > 0)
        log.AddLogLine("Local", done + " (" + Megabytes(result.deletedBytes) + ")");
}

void LogOldest(CEventLog& log, const SSweepResult& result, const char* what, int thresholdMB) {
    // The unreachable case reports what deleting everything would have freed, since it deleted
    // none.
    if (result.unreachable) {
        log.AddLogLine("Local", "Start-up clean-up: kept the oldest " + std::string(what) +
                                    " files: deleting all " + Files(result.candidates, what) +
                                    " (" + Megabytes(result.candidateBytes) +
                                    ") would still leave less than " + std::to_string(thresholdMB) +
                                    " MB free");
        return;
    }
    LogSweep(log, result,
             "Start-up clean-up: deleted the " + Files(result.deleted, what) +
                 " that were oldest, to keep " + std::to_string(thresholdMB) + " MB free");
}

} // namespace

SSweepResult& SSweepResult::operator+=(const SSweepResult& other) {
    deleted += other.deleted;
    deletedBytes += other.deletedBytes;
    failed.insert(failed.end(), other.failed.begin(), other.failed.end());
    // The sum is unreachable if any part was; counts and bytes add, and failed paths are appended
    // in order.
    unreachable = unreachable || other.unreachable;
    candidates += other.candidates;
    candidateBytes += other.candidateBytes;
    return *this;
}

std::vector<SSweepFile> ListSweepFiles(const std::string& folder, const std::string& extension) {
    std::vector<SSweepFile> files;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return files;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!Matches(name, extension))
            continue;
        // mtime starts at 0 and is filled from the stat below.
        SSweepFile file{JoinPath(folder, name), 0};
        struct stat info {};
        // Links and folders are left alone: a sweep deletes only files of its own.
        if (::lstat(file.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Whole seconds of the last modification; the nanoseconds are dropped.
        file.mtime = info.st_mtim.tv_sec;
        file.bytes = static_cast<uint64_t>(info.st_size);
        files.push_back(std::move(file));
    }
    ::closedir(dir);
    return files;
}

SSweepResult SweepFilesOlderThan(const std::string& folder, const std::string& extension, int days,
                                 std::time_t now) {
    SSweepResult result;
    // An empty folder setting would mean the working folder, which may hold
    // anything; only named folders are swept.
    if (folder.empty())
        return result;
    for (const SSweepFile& file : ListSweepFiles(folder, extension)) {
        // Age is counted in whole days, truncated: a file 250560 seconds old (2.9 days) counts as
        // 2 and is kept when days is 3.
        if ((now - file.mtime) / kSecondsPerDay < days)
            continue;
        if (::unlink(file.path.c_str()) != 0) {
            result.failed.push_back(file.path);
            // Stopping at the first failure leaves the later files of the listing for another run.
            break;
        }
        ++result.deleted;
        result.deletedBytes += file.bytes;
    }
    return result;
}

SSweepFile FindOldestFile(const std::string& folder, const std::string& extension,
                          std::time_t now) {
    // Starting at now means only files strictly older than now can win, and the path stays empty
    // when none does; the strict < keeps the first-listed of equal times.
    SSweepFile oldest{"", now};
    for (SSweepFile& file : ListSweepFiles(folder, extension)) {
        if (file.mtime < oldest.mtime)
            oldest = std::move(file);
    }
    return oldest;
}

SSweepResult SweepOldFiles(const CGeneralData& general, const CClock& clock) {
    // One now serves both age sweeps, so they judge age by the same moment.
    const std::time_t now = NowSeconds(clock);
    SSweepResult result;
    if (general.m_videoDeleteOld == 1)
        result += SweepFilesOlderThan(general.m_videoDir, ".avi", general.m_videoDeleteDays, now);
    if (general.m_snapshotDeleteOld == 1)
        result +=
            SweepFilesOlderThan(general.m_snapshotDir, ".jpg", general.m_snapshotDeleteDays, now);
    return result;
}

SSweepResult SweepOldestFiles(const CGeneralData& general, const CClock& clock,
                              const CFreeSpaceQuery& freeSpace) {
    SSweepResult result = SweepOldest(general.m_videoDir, ".avi", general.m_videoDeleteOldest,
                                      general.m_videoDeleteMB, clock, freeSpace);
    result += SweepOldest(general.m_snapshotDir, ".jpg", general.m_snapshotDeleteOldest,
                          general.m_snapshotDeleteMB, clock, freeSpace);
    return result;
}

SSweepResult SweepOldLogs(const CGeneralData& general, const std::string& programFolder,
                          const CClock& clock) {
    if (general.m_logDeleteOld != 1)
        return {};
    // The empty extension takes every non-hidden regular file in the folder.
    return SweepFilesOlderThan(JoinPath(programFolder, "log"), "", general.m_logDeleteDays,
                               NowSeconds(clock));
}

SSweepResult RunStartupSweeps(const CGeneralData& general, const std::string& programFolder,
                              const CClock& clock, const CFreeSpaceQuery& freeSpace,
                              CEventLog* log) {
    // The age sweeps share this now; the oldest-first sweeps read the clock themselves.
    const std::time_t now = NowSeconds(clock);
    SSweepResult oldVideos, oldSnapshots;
    if (general.m_videoDeleteOld == 1)
        oldVideos = SweepFilesOlderThan(general.m_videoDir, ".avi", general.m_videoDeleteDays, now);
    if (general.m_snapshotDeleteOld == 1)
        oldSnapshots =
            SweepFilesOlderThan(general.m_snapshotDir, ".jpg", general.m_snapshotDeleteDays, now);
    // The age sweeps run first, so the oldest-first sweeps see the space those already freed.
    const SSweepResult oldestVideos =
        SweepOldest(general.m_videoDir, ".avi", general.m_videoDeleteOldest,
                    general.m_videoDeleteMB, clock, freeSpace);
    const SSweepResult oldestSnapshots =
        SweepOldest(general.m_snapshotDir, ".jpg", general.m_snapshotDeleteOldest,
                    general.m_snapshotDeleteMB, clock, freeSpace);
    const SSweepResult logs = SweepOldLogs(general, programFolder, clock);

    // Each part is kept apart for its own log line, then summed in run order, so failed paths keep
    // that order.
    SSweepResult result = oldVideos;
    for (const SSweepResult* part : std::initializer_list<const SSweepResult*>{
             &oldSnapshots, &oldestVideos, &oldestSnapshots, &logs})
        result += *part;
    // Without a log the sweeps still run; only the report is skipped.
    if (log == nullptr)
        return result;
    LogSweep(*log, oldVideos,
             "Start-up clean-up: deleted " + Files(oldVideos.deleted, "video") + " older than " +
                 std::to_string(general.m_videoDeleteDays) + " days");
    LogSweep(*log, oldSnapshots,
             "Start-up clean-up: deleted " + Files(oldSnapshots.deleted, "image") + " older than " +
                 std::to_string(general.m_snapshotDeleteDays) + " days");
    LogOldest(*log, oldestVideos, "video", general.m_videoDeleteMB);
    LogOldest(*log, oldestSnapshots, "image", general.m_snapshotDeleteMB);
    LogSweep(*log, logs,
             "Start-up clean-up: deleted " + Files(logs.deleted, "log") + " older than " +
                 std::to_string(general.m_logDeleteDays) + " days");
    // Every failed path from all five sweeps is logged, in run order.
    for (const std::string& path : result.failed)
        log->AddLogLine("Local", "Failed to delete the file " + path);
    return result;
}
