#include "app/EventLogKeeper.h"

#include "app/AppName.h"
#include "app/MessageRouter.h"
#include "app/WindowTimers.h"
#include "base/Clock.h"
#include "config/SysData.h"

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
    AddLogLine(std::string("*** ") + kAppName + " Starts ***");
    StartWindowTimer(m_loop, kTimerDailyLogSave);
}

void CEventLogKeeper::Stop() {
    AddLogLine(std::string("*** ") + kAppName + " Exits ***");
    if (!m_sysData.m_general.m_noLogSaveOnExit) {
        m_log.SaveLogOnExit(m_clock.LocalTime());
    }
}
