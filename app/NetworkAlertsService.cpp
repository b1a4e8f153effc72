#include "app/NetworkAlertsService.h"

#include "app/MessageRouter.h"
#include "app/Messages.h"

CNetworkAlertsService::CNetworkAlertsService(CSysData& sysData, CLocalAlerts& local, CEventLog& log,
                                             const CClock& clock, CMessagePoster& loop,
                                             SNetworkAlertOptions options)
    : m_stopGrace(options.stopGrace), m_runner(loop, kMsgNetworkJobDone, options.maxWaiting),
      m_alerts(
          SNetworkAlertServices{sysData, local, log, clock, m_runner, options.smtp, options.ftp}) {}

CNetworkAlertsService::~CNetworkAlertsService() {
    m_runner.Stop(m_stopGrace);
}

void CNetworkAlertsService::RegisterRoutes(CMessageRouter& router) {
    // 2248, posted by a worker: the outcomes of finished jobs are logged (and
    // their message boxes shown) here, on the controller's thread.
    router.Add(kMsgNetworkJobDone, [this](intptr_t, intptr_t) {
        return static_cast<long>(m_runner.DeliverFinished());
    });
}

void CNetworkAlertsService::Stop() {
    m_runner.Stop(m_stopGrace);
}
