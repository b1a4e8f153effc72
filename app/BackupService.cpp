/*
 * Runs the scheduled backup on a worker thread, while the timer, the due check and the handling of
 * results stay on the controller's thread. Tick decides whether a run is due, or whether files
 * left waiting have stopped being recorded. StartRun copies the settings and sources into the
 * worker, which stores its report under m_mutex and posts kMsgBackupDone. RunEnded takes that
 * report, joins the worker, keeps the skipped files for a later tick and logs one line. m_running,
 * guarded by m_mutex, is the flag both threads share.
 */
#include "app/BackupService.h"

#include "app/EventLoop.h"
#include "app/MessageRouter.h"
#include "app/Messages.h"
#include "base/Clock.h"
#include "config/SysData.h"
#include "config/SysDataFile.h"

#include <algorithm>
#include <chrono>
#include <sys/stat.h>

namespace {

// A file changed this recently may be a recording the recorder has just
// started; it waits for the next run like one that is known to be recorded.
constexpr std::time_t kSettleSeconds = 10;

} // namespace

// m_sysData is the file's own settings object, so settings changed through the file are seen on
// the next tick.
CBackupService::CBackupService(CSysDataFile& file, CEventLoop& loop, CClock& clock,
                               std::string logFolder, RecordingFilesFn recordingFiles, LogFn log)
    : m_sysData(file.m_sysData), m_loop(loop), m_clock(clock), m_file(file),
      m_logFolder(std::move(logFolder)), m_recordingFiles(std::move(recordingFiles)),
      m_log(std::move(log)) {}

CBackupService::~CBackupService() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void CBackupService::RegisterRoutes(CMessageRouter& router) {
    router.Add(kMsgBackupCheck, [this](intptr_t, intptr_t) {
        Tick();
        return 0L;
    });
    router.Add(kMsgBackupDone, [this](intptr_t, intptr_t) {
        RunEnded();
        return 0L;
    });
}

void CBackupService::Start() {
    SettingsChanged();
}

void CBackupService::SettingsChanged() {
    const bool wanted = m_sysData.m_backup.m_backupEnabled == 1;
    // A timer that already runs is left alone, so pressing OK again does not restart its minute.
    if (wanted && !m_loop.IsTimerRunning(kTimerBackupCheck)) {
        m_loop.StartTimer(kTimerBackupCheck, 60000, kMsgBackupCheck);
    } else if (!wanted) {
        m_loop.StopTimer(kTimerBackupCheck);
    }
}

bool CBackupService::IsArmed() const {
    return m_loop.IsTimerRunning(kTimerBackupCheck);
}

bool CBackupService::IsRunning() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

void CBackupService::Tick() {
    const std::tm now = m_clock.LocalTime();
    if (IsBackupDue(m_sysData.m_backup, now)) {
        StartRun(now);
        return;
    }
    // Recordings a run had to leave are taken once they ended.
    if (!m_waiting.empty() && StillRecorded(m_waiting).size() < m_waiting.size()) {
        StartRun(now);
    }
}

std::vector<std::string>
CBackupService::StillRecorded(const std::vector<std::string>& paths) const {
    const std::vector<std::string> recording =
        m_recordingFiles ? m_recordingFiles() : std::vector<std::string>{};
    std::vector<std::string> still;
    for (const std::string& path : paths) {
        if (std::find(recording.begin(), recording.end(), path) != recording.end()) {
            still.push_back(path);
        }
    }
    return still;
}

SBackupSources CBackupService::Sources(bool whileRecording) const {
    SBackupSources sources;
    sources.snapshotDir = m_sysData.m_general.m_snapshotDir;
    sources.videoDir = m_sysData.m_general.m_videoDir;
    sources.logDir = m_logFolder;
    sources.sysDataPath = m_file.m_path;
    if (whileRecording) {
        // Taken now, on the controller's thread: the worker only reads it.
        std::vector<std::string> recording =
            m_recordingFiles ? m_recordingFiles() : std::vector<std::string>{};
        // Example: with started at 1000, an .avi modified at 995 is newer than 990 and counts as
        // being written; one modified at 985 does not, unless the recorder lists it.
        const std::time_t started = std::chrono::system_clock::to_time_t(m_clock.Now());
        sources.beingWritten = [recording = std::move(recording),
                                started](const std::string& path) {
            if (std::find(recording.begin(), recording.end(), path) != recording.end()) {
                return true;
            }
            struct stat info {};
            return ::stat(path.c_str(), &info) == 0 && info.st_mtime > started - kSettleSeconds &&
                   path.size() > 4 && path.compare(path.size() - 4, 4, ".avi") == 0;
        };
    }
    return sources;
}

void CBackupService::StartRun(const std::tm& now) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_running) {
            return; // the next due tick comes again
        }
        m_running = true;
    }
    // A std::thread that is still joinable must be joined before it is assigned a new thread, or
    // the program terminates.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_waiting.clear();
    // The settings and sources are copied into the lambda, so the worker never reads m_sysData
    // itself.
    m_worker = std::thread([this, settings = m_sysData.m_backup, sources = Sources(true), now] {
        SBackupReport report = RunBackup(settings, sources, now);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = std::move(report);
        }
        m_loop.Post(kMsgBackupDone);
    });
}

void CBackupService::RunEnded() {
    SBackupReport report;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A second done message, or one arriving after Stop already ended the run, finds m_running
        // false and does nothing.
        if (!m_running) {
            return;
        }
        report = std::move(m_finished);
        m_running = false;
    }
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_waiting = report.waiting;
    m_log(BackupLogLine(report));
}

void CBackupService::Stop() {
    m_loop.StopTimer(kTimerBackupCheck);
    if (m_worker.joinable()) {
        m_worker.join();
        // The last run's report is logged before the exit backup; a kMsgBackupDone delivered later
        // finds m_running false and returns early.
        RunEnded();
    }
    const CBackupSetData& settings = m_sysData.m_backup;
    // Without a destination the exit run is skipped; when it does run, it runs on this thread and
    // blocks until it is done.
    if (settings.m_onExit == 1 && settings.m_backupEnabled == 1 &&
        !settings.m_destination.empty()) {
        // The recordings have stopped by now, so nothing is left waiting.
        m_log(BackupLogLine(RunBackup(settings, Sources(false), m_clock.LocalTime())));
    }
}
