#pragma once

#include "files/OutputFileList.h"

#include <ctime>
#include <string>
#include <vector>

class CBackupSetData;

// Whether the backup schedule falls into this minute (local time): hourly at
// its minute, daily at its hour and minute, weekly on its day too.
bool IsBackupDue(const CBackupSetData& settings, const std::tm& now);

// The dated folder's name, "2024-03-07".
std::string BackupFolderName(const std::tm& now);

// Where one run takes its files from.
struct SBackupSources {
    std::string snapshotDir;
    std::string videoDir;
    // The daily log files' folder.
    std::string logDir;
    // The settings file.
    std::string sysDataPath;
    // Files still being recorded are left for a later run.
    BeingWrittenFn beingWritten;
};

// What one run did, for its event-log line.
struct SBackupReport {
    std::string folder; // the dated folder
    bool folderMade = true;
    int copied = 0;
    int moved = 0;
    // Already in the dated folder: a copy or move never replaces.
    int alreadyThere = 0;
    int failed = 0;
    // Still being recorded: copied or moved by a run after its recording ended.
    std::vector<std::string> waiting;
};

// One backup run into the dated folder under the destination: snapshots and
// videos copied or moved without replacing (hidden files skipped, a failed
// move leaves its source), the daily log files and the settings file copied
// over an earlier copy of the day. Every copy goes through a temporary file,
// so a full disk never leaves a cut file under a real name.
SBackupReport RunBackup(const CBackupSetData& settings, const SBackupSources& sources,
                        const std::tm& now);

// The run's event-log line.
std::string BackupLogLine(const SBackupReport& report);
