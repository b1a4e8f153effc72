#pragma once

// The controller's command messages and window timers, by number. Views, dialogs,
// worker threads and the timers reach the controller only through these.
enum EMessage : unsigned {
    kMsgTrayIcon = 2151,
    kMsgSwitchViewMode = 2169,
    kMsgExit = 2170,
    kMsgMinimize = 2171,
    kMsgHelp = 2172,
    kMsgGeneralSettings = 2173,
    kMsgCameraManager = 2174,
    kMsgCameraSettingsBasic = 2175,
    kMsgCameraSettingsMotion = 2176,
    kMsgCameraSettingsAlertType = 2177,
    kMsgCameraSettingsAlertPeriod = 2178,
    kMsgCameraSettingsScheduler = 2180,
    kMsgMonitoringSettings = 2181,
    kMsgReportSettings = 2182,
    kMsgControlSettings = 2183,
    kMsgLogManager = 2184,
    kMsgStartManualRecording = 2186,
    kMsgStopManualRecording = 2187,
    kMsgStartAlertServices = 2188,
    kMsgStopAlertServices = 2189,
    kMsgStartMonitoring = 2190,
    kMsgStopMonitoring = 2191,
    kMsgSnapshotButton = 2192,
    kMsgNextSlot = 2196,
    kMsgPreviousSlot = 2197,
    kMsgFileManager = 2199,
    kMsgRemoteClientSettings = 2200,
    kMsgCameraSettingsText = 2201,
    kMsgFreeSpaceGuard = 2202,
    kMsgRestartDisplayClock = 2205,
    kMsgRescanDevices = 2206,
    kMsgAddCameraWizard = 2207,
    kMsgClearSlotRefresh = 2208,
    kMsgRefreshAllViews = 2209,
    kMsgBackupSettings = 2210,
    kMsgBackupCheck = 2211,
    kMsgCameraTick = 2212,
    kMsgDailyLogSave = 2213,
    kMsgMonitoringSchedule = 2214,
    kMsgAlertSecond = 2215,
    kMsgPublishPictures = 2216,
    kMsgStartSegmentCache = 2217,
    kMsgRotateSegments = 2218,
    kMsgMergeEnded = 2219,
    kMsgStopPeriodRecording = 2220,
    kMsgStopSchedulerRecording = 2221,
    kMsgStopMotionRecording = 2222,
    kMsgStatusCountdown = 2223,
    kMsgStatusIconFirst = 2224,
    kMsgStatusIconLast = 2231,
    kMsgRecordingIdleCheck = 2235,
    kMsgShowWelcome = 2236,
    kMsgAddAttachedCameras = 2237,
    kMsgChooseViewModeByName = 2238,
    kMsgViewSelection = 2239,
    kMsgWelcomeDialog = 2241,
    kMsgSetCurrentSlot = 2242,
    kMsgDevicePreview = 2243,
    kMsgWizardPreview = 2244,
    kMsgDeleteCacheSegments = 2245,
    kMsgDeviceSizeChanged = 2246,
    // Vigilo's own: device lParam lost its input (wParam 0) or has it back (1).
    kMsgDeviceLiveChanged = 2247,
    // Vigilo's own: an e-mail or FTP job on a worker thread ended; its outcome
    // waits in the network alerts' job runner.
    kMsgNetworkJobDone = 2248,
    // Vigilo's own: device lParam's reason for giving no picture changed to
    // wParam (EStreamFailure; None when pictures come again).
    kMsgDeviceFailureChanged = 2255,
    // Vigilo's own: a backup run on its worker thread ended; its report waits
    // in the backup service.
    kMsgBackupDone = 2256,
    // Vigilo's own: motion started slot lParam's alerts; once they ran, the
    // window shows the desktop notification when the user asked for one.
    kMsgMotionNotice = 2262,
};

enum ETimer : unsigned {
    kTimerCameraTick = 1001,
    kTimerAlertSecond = 1005,
    kTimerPublishPictures = 1006,
    kTimerStartupMinimize = 1009,
    kTimerDailyLogSave = 1013,
    kTimerMonitoringSchedule = 1017,
    kTimerStartupShow = 1022,
    kTimerFreeSpaceGuard = 1023,
    kTimerBackupCheck = 1024,
    kTimerSegmentRotation = 1025,
    kTimerStatusCountdown = 1026,
    kTimerRecordingIdle = 1028,
    kTimerWelcome = 1029,
};

// A window timer: its period and the message each tick posts. The one-tick
// start-up timers (1009, 1022) post nothing; they run a task and stop themselves.
struct STimerEntry {
    ETimer id;
    long long periodMs;
    unsigned message;
};

// The fixed-period timers. Timer 1006 runs at the monitoring frame rate and is
// started with its own period.
inline constexpr STimerEntry kTimerTable[] = {
    {kTimerCameraTick, 100, kMsgCameraTick},
    {kTimerAlertSecond, 1000, kMsgAlertSecond},
    {kTimerPublishPictures, 1000, kMsgPublishPictures},
    {kTimerStartupMinimize, 1, 0},
    {kTimerDailyLogSave, 60000, kMsgDailyLogSave},
    {kTimerMonitoringSchedule, 30000, kMsgMonitoringSchedule},
    {kTimerStartupShow, 1, 0},
    {kTimerFreeSpaceGuard, 33, kMsgFreeSpaceGuard},
    {kTimerBackupCheck, 60000, kMsgBackupCheck},
    {kTimerSegmentRotation, 100, kMsgRotateSegments},
    {kTimerStatusCountdown, 1000, kMsgStatusCountdown},
    {kTimerRecordingIdle, 60000, kMsgRecordingIdleCheck},
    {kTimerWelcome, 1, kMsgShowWelcome},
};

constexpr const STimerEntry* FindTimerEntry(unsigned id) {
    for (const STimerEntry& entry : kTimerTable) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}
