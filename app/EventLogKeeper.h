#pragma once

#include "app/Component.h"
#include "log/EventLog.h"

#include <string>

class CClock;
class CEventLoop;
class CSysData;

// The event log and its share of the controller's life: the start and exit
// lines, the daily save (timer 1013, message 2213) and the save at exit.
class CEventLogKeeper : public CComponent {
public:
    // The log's files go to `folder`.
    CEventLogKeeper(CClock& clock, CEventLoop& loop, const CSysData& sysData,
                    const std::string& folder);

    const CEventLog& Log() const { return m_log; }
    // For services inside the controller that write their own lines.
    CEventLog& Log() { return m_log; }
    // One line with the source "Local", stamped with the controller's clock.
    void AddLogLine(const std::string& text);

    void RegisterRoutes(CMessageRouter& router) override;
    // Writes the start line and starts the daily save.
    void Start() override;
    // Writes the exit line and, unless the settings say not to, saves the log.
    void Stop() override;

private:
    CClock& m_clock;
    CEventLoop& m_loop;
    const CSysData& m_sysData;
    CEventLog m_log;
};
