/*
 * Backs up snapshots, videos, logs and the settings file into a dated folder under the
 * destination. RunBackup makes that folder, then copies or moves each finished snapshot and video
 * with steps that never replace an existing file, and copies logs and settings over any earlier
 * copy. Each step's outcome is counted in an SBackupReport, which BackupLogLine turns into one
 * event-log sentence; files still being recorded are only listed as waiting.
 */
#include "files/Backup.h"

#include "config/BackupSetData.h"
#include "files/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copied also stands for a successful move; the caller counts it by mode.
enum class EStep { Copied, AlreadyThere, Failed };

// Copies `from` to a hidden temporary beside `to`, then links it in under its
// name only when that name is free.
EStep CopyNoReplace(const std::string& from, const std::string& to) {
    struct stat target {};
    if (::lstat(to.c_str(), &target) == 0) {
        return EStep::AlreadyThere;
    }
    const std::size_t slash = to.rfind('/');
    // E.g. "/b/2024-03-07/a.jpg" is staged as "/b/2024-03-07/.backup-a.jpg".
    const std::string temp = to.substr(0, slash + 1) + ".backup-" + to.substr(slash + 1);
    if (!ReplaceFileWithCopy(from, temp)) {
        return EStep::Failed;
    }
    // link fails with EEXIST when the name appeared after the lstat, so an existing file is never
    // replaced; the temporary is unlinked either way, and errno is saved first because unlink may
    // change it.
    const int linked = ::link(temp.c_str(), to.c_str());
    const int error = errno;
    ::unlink(temp.c_str());
    if (linked != 0) {
        return error == EEXIST ? EStep::AlreadyThere : EStep::Failed;
    }
    return EStep::Copied;
}

EStep MoveNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return EStep::Copied;
    }
    if (errno == EEXIST) {
        return EStep::AlreadyThere;
    }
    // Another volume (or a file system without the flag): copy, and drop the
    // source only once the copy is whole.
    const EStep copied = CopyNoReplace(from, to);
    // A good copy whose source cannot be removed leaves the file in both places and counts as
    // failed.
    if (copied == EStep::Copied && ::unlink(from.c_str()) != 0) {
        return EStep::Failed;
    }
    return copied;
}

void BackUpFolder(const std::string& folder, const char* extension, int move,
                  const std::string& dated, const SBackupSources& sources, SBackupReport& report) {
    // Only 0 (copy) and 1 (move) are known; any other mode skips the folder uncounted.
    if (move != 0 && move != 1) {
        return;
    }
    for (const SOutputFileRow& row : ListOutputFiles(folder, extension, sources.beingWritten)) {
        if (row.beingWritten) {
            report.waiting.push_back(row.Path());
            continue;
        }
        const std::string to = dated + "/" + row.name;
        const EStep step =
            move == 1 ? MoveNoReplace(row.Path(), to) : CopyNoReplace(row.Path(), to);
        switch (step) {
        case EStep::Copied:
            // The pre-increment acts on the chosen counter: moved in move mode, copied otherwise.
            ++(move == 1 ? report.moved : report.copied);
            break;
        case EStep::AlreadyThere:
            ++report.alreadyThere;
            break;
        case EStep::Failed:
            ++report.failed;
            break;
        }
    }
}

void CopyReplacing(const std::string& from, const std::string& to, SBackupReport& report) {
    if (ReplaceFileWithCopy(from, to)) {
        ++report.copied;
    } else {
        ++report.failed;
    }
}

} // namespace

// Kind 0 is hourly, 1 daily, 2 weekly; any other kind is never due.
bool IsBackupDue(const CBackupSetData& settings, const std::tm& now) {
    switch (settings.m_kind) {
    case 0:
        return now.tm_min == settings.m_hourlyMinute;
    case 1:
        return now.tm_hour == settings.m_dailyHour && now.tm_min == settings.m_dailyMinute;
    case 2:
        return now.tm_wday == settings.m_weeklyDay && now.tm_hour == settings.m_weeklyHour &&
               now.tm_min == settings.m_weeklyMinute;
    default:
        return false;
    }
}

std::string BackupFolderName(const std::tm& now) {
    char name[32];
    // tm_year counts from 1900 and tm_mon from 0, so 124, 2 and 7 give "2024-03-07".
    std::snprintf(name, sizeof name, "%d-%02d-%02d", now.tm_year + 1900, now.tm_mon + 1,
                  now.tm_mday);
    return name;
}

SBackupReport RunBackup(const CBackupSetData& settings, const SBackupSources& sources,
                        const std::tm& now) {
    SBackupReport report;
    std::string destination = settings.m_destination;
    // Trailing slashes go but a lone "/" stays, so "/mnt/usb//" gives "/mnt/usb/2024-03-07".
    while (destination.size() > 1 && destination.back() == '/') {
        destination.pop_back();
    }
    report.folder = destination + "/" + BackupFolderName(now);
    // One level is made, as a user who picked a folder on a removable disk
    // expects nothing to appear when the disk is not there.
    ::mkdir(destination.c_str(), 0775);
    ::mkdir(report.folder.c_str(), 0775);
    struct stat info {};
    // The check follows both mkdir calls, so an existing folder counts as made; an empty
    // destination is refused here.
    if (destination.empty() || ::stat(report.folder.c_str(), &info) != 0 ||
        !S_ISDIR(info.st_mode)) {
        report.folderMade = false;
        return report;
    }
    if (settings.m_backupSnapshots == 1) {
        BackUpFolder(sources.snapshotDir, ".jpg", settings.m_moveSnapshots, report.folder, sources,
                     report);
    }
    if (settings.m_backupVideos == 1) {
        BackUpFolder(sources.videoDir, ".avi", settings.m_moveVideos, report.folder, sources,
                     report);
    }
    if (settings.m_backupLogs == 1) {
        // Logs skip the being-written test and replace their earlier copy, so a later run the same
        // day refreshes them.
        for (const SOutputFileRow& row : ListOutputFiles(sources.logDir, ".txt")) {
            CopyReplacing(row.Path(), report.folder + "/" + row.name, report);
        }
    }
    if (settings.m_backupSysData == 1 && !sources.sysDataPath.empty()) {
        CopyReplacing(sources.sysDataPath, report.folder + "/SysData.dat", report);
    }
    return report;
}

std::string BackupLogLine(const SBackupReport& report) {
    if (!report.folderMade) {
        return "Backup to " + report.folder + " failed: the folder cannot be made.";
    }
    // E.g. "Backup to /b/2024-03-07 (3 copied, 0 moved, 1 already there, 0 failed) successfully.";
    // waiting files alone do not make it fail.
    std::string line = "Backup to " + report.folder + " (" + std::to_string(report.copied) +
                       " copied, " + std::to_string(report.moved) + " moved, " +
                       std::to_string(report.alreadyThere) + " already there, " +
                       std::to_string(report.failed) + " failed";
    if (!report.waiting.empty()) {
        line += ", " + std::to_string(report.waiting.size()) + " waiting for their recording";
    }
    line += report.failed == 0 ? ") successfully." : ") failed.";
    return line;
}
