#pragma once

#include "alerts/AlertActions.h"
#include "alerts/NetworkAlerts.h"
#include "alerts/NetworkJobRunner.h"
#include "app/Component.h"

#include <chrono>
#include <cstddef>

class CClock;
class CEventLog;
class CLocalAlerts;
class CMessagePoster;
class CSysData;

struct SNetworkAlertOptions {
    SSMTPOptions smtp;
    SFtpOptions ftp;
    // How long the exit waits for a dialogue that is under way.
    std::chrono::milliseconds stopGrace = CNetworkJobRunner::kDefaultStopGrace;
    // Jobs that may wait per queue (mail, FTP) behind the running one.
    std::size_t maxWaiting = CNetworkJobRunner::kDefaultMaxWaiting;
};

// The e-mail and FTP alerts in the controller: their worker threads, the
// message that brings a finished job's outcome back to the loop (2248), and
// the end of the workers at exit.
class CNetworkAlertsService : public CComponent, public CNetworkAlertActions {
public:
    // `loop` receives message 2248 from the workers.
    CNetworkAlertsService(CSysData& sysData, CLocalAlerts& local, CEventLog& log,
                          const CClock& clock, CMessagePoster& loop,
                          SNetworkAlertOptions options = {});
    ~CNetworkAlertsService() override;

    CNetworkAlerts& Alerts() { return m_alerts; }
    const CNetworkJobRunner& Runner() const { return m_runner; }

    // What the dispatcher starts: the slot's e-mail or FTP alert for a cause
    // (motion, period or scheduler).
    void MailAlert(int slot, EVideoKind cause) override { m_alerts.MailAlert(slot, cause); }
    void FtpAlert(int slot, EVideoKind cause) override { m_alerts.FtpAlert(slot, cause); }

    void RegisterRoutes(CMessageRouter& router) override;
    // Drops the jobs that wait and gives a running one the grace to end.
    void Stop() override;

private:
    std::chrono::milliseconds m_stopGrace;
    CNetworkJobRunner m_runner;
    CNetworkAlerts m_alerts;
};
