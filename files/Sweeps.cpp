#include "files/Sweeps.h"

#include "base/PathJoin.h"
#include "base/StringUtil.h"
#include "config/GeneralData.h"
#include "log/EventLog.h"

#include <chrono>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::time_t kSecondsPerDay = 86400;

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
    if (flag != 1 || folder.empty() || !IsBelowThreshold(freeSpace.FreeKB(folder), thresholdMB))
        return result;
    for (;;) {
        const SSweepFile oldest = FindOldestFile(folder, extension, NowSeconds(clock));
        if (oldest.path.empty())
            break;
        if (::unlink(oldest.path.c_str()) != 0) {
            result.failed.push_back(oldest.path);
            break;
        }
        ++result.deleted;
        if (!IsBelowThreshold(freeSpace.FreeKB(folder), thresholdMB))
            break;
    }
    return result;
}

} // namespace

SSweepResult& SSweepResult::operator+=(const SSweepResult& other) {
    deleted += other.deleted;
    failed.insert(failed.end(), other.failed.begin(), other.failed.end());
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
        SSweepFile file{JoinPath(folder, name), 0};
        struct stat info {};
        // Links and folders are left alone: a sweep deletes only files of its own.
        if (::lstat(file.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        file.mtime = info.st_mtim.tv_sec;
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
        if ((now - file.mtime) / kSecondsPerDay < days)
            continue;
        if (::unlink(file.path.c_str()) != 0) {
            result.failed.push_back(file.path);
            break;
        }
        ++result.deleted;
    }
    return result;
}

SSweepFile FindOldestFile(const std::string& folder, const std::string& extension,
                          std::time_t now) {
    SSweepFile oldest{"", now};
    for (SSweepFile& file : ListSweepFiles(folder, extension)) {
        if (file.mtime < oldest.mtime)
            oldest = std::move(file);
    }
    return oldest;
}

SSweepResult SweepOldFiles(const CGeneralData& general, const CClock& clock) {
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
    return SweepFilesOlderThan(JoinPath(programFolder, "log"), "", general.m_logDeleteDays,
                               NowSeconds(clock));
}

SSweepResult RunStartupSweeps(const CGeneralData& general, const std::string& programFolder,
                              const CClock& clock, const CFreeSpaceQuery& freeSpace,
                              CEventLog* log) {
    SSweepResult result = SweepOldFiles(general, clock);
    result += SweepOldestFiles(general, clock, freeSpace);
    result += SweepOldLogs(general, programFolder, clock);
    if (log != nullptr) {
        for (const std::string& path : result.failed)
            log->AddLogLine("Local", "Failed to delete the file " + path);
    }
    return result;
}
