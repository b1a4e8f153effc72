#include "app/EventLogKeeper.h"

#include "app/MessageRouter.h"
#include "app/WindowTimers.h"
#include "base/AppName.h"
#include "base/Clock.h"
#include "config/SysData.h"

#include <filesystem>
#include <system_error>

CEventLogKeeper::CEventLogKeeper(CClock& clock, CEventLoop& loop, const CSysData& sysData,
                                 const std::string& folder)
    : m_clock(clock), m_loop(loop), m_sysData(sysData) {
    m_log.SetClock(&m_clock);
    m_log.SetFolder(folder);
}

void CEventLogKeeper::AddLogLine(const std::string& text) {
    m_log.AddLogLine("Local", text, m_clock.LocalTime());
}

void CEventLogKeeper::RegisterRoutes(CMessageRouter& router) {
    // 2213, every minute: the log is saved at 23:58, and the saved-today flag
    // cleared at midnight.
    router.Add(kMsgDailyLogSave, [this](intptr_t, intptr_t) {
        m_log.DailySaveCheck(m_clock.LocalTime());
        return 0L;
    });
}

void CEventLogKeeper::Start() {
    // The folder first, so the journal keeps every line from the first one on.
    std::error_code error;
    std::filesystem::create_directories(m_log.Folder(), error);
    // Lines a run that did not exit left behind go to their daily files before
    // this run's first line.
    const int recovered = m_log.RecoverJournal(m_clock.LocalTime());
    AddLogLine(std::string("*** ") + kAppName + " Starts ***");
    if (recovered > 0) {
        AddLogLine("The event log recovered " + std::to_string(recovered) +
                   " lines of a run that did not exit normally");
    } else if (recovered < 0) {
        AddLogLine("The event log could not save the lines of a run that did not exit normally; "
                   "they are kept for the next start");
    }
    StartWindowTimer(m_loop, kTimerDailyLogSave);
}

void CEventLogKeeper::Stop() {
    AddLogLine(std::string("*** ") + kAppName + " Exits ***");
    if (m_sysData.m_general.m_noLogSaveOnExit != 1) {
        m_log.SaveLogOnExit(m_clock.LocalTime());
    } else {
        // The user chose to lose these lines; the journal must not bring them back.
        m_log.DiscardUnsaved();
    }
}
