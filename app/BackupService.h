#pragma once

#include "app/Component.h"
#include "files/Backup.h"

#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CClock;
class CEventLoop;
class CSysData;
class CSysDataFile;
class CVideoRecorder;

// The scheduled backup: timer 1024 runs while backup is enabled, and each
// tick (2211) that falls into the schedule's minute starts one run on a
// worker thread, so the window never waits on the copy. One run at a time: a
// due tick while one runs is skipped. Each run writes one event-log line
// (2256). Videos still being recorded wait for a run after their recording
// ended. With "Backup when exiting the software every time" the exit runs one
// more, after the recordings stopped.
class CBackupService : public CComponent {
public:
    using LogFn = std::function<void(const std::string& text)>;
    // The files the recorder still writes, taken on the controller's thread.
    using RecordingFilesFn = std::function<std::vector<std::string>()>;

    CBackupService(CSysDataFile& file, CEventLoop& loop, CClock& clock, std::string logFolder,
                   RecordingFilesFn recordingFiles, LogFn log);
    ~CBackupService() override;

    // The settings dialog's "OK": the timer follows the "Enable Backup" box.
    void SettingsChanged();
    bool IsArmed() const;
    bool IsRunning() const;

    void RegisterRoutes(CMessageRouter& router) override;
    void Start() override;
    // Waits for a running backup, then runs the exit backup when it is wanted.
    void Stop() override;

private:
    void Tick();
    void StartRun(const std::tm& now);
    void RunEnded();
    SBackupSources Sources(bool whileRecording) const;
    std::vector<std::string> StillRecorded(const std::vector<std::string>& paths) const;

    CSysData& m_sysData;
    CEventLoop& m_loop;
    CClock& m_clock;
    const CSysDataFile& m_file;
    std::string m_logFolder;
    RecordingFilesFn m_recordingFiles;
    LogFn m_log;
    std::thread m_worker;
    mutable std::mutex m_mutex;
    bool m_running = false;
    SBackupReport m_finished;
    // Files the last run left because they were still being recorded.
    std::vector<std::string> m_waiting;
};
