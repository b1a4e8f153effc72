#include "monitor/MonitorServer.h"

#include "base/ThreadName.h"
#include "monitor/IpFilter.h"
#include "monitor/MonitorRequest.h"
#include "net/SimpleBlockSocketException.h"
#include "net/SimpleHttpBlockSocket.h"

#include <chrono>

#include <arpa/inet.h>

namespace {

std::string AddressText(const sockaddr_in& peer) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    return text;
}

} // namespace

CMonitorServer::CMonitorServer(CClock& clock, LogFn log, int maxThreads)
    : m_clock(clock), m_log(std::move(log)), m_maxThreads(maxThreads < 2 ? 2 : maxThreads),
      m_logins(clock), m_streams(clock), m_security(clock, m_log),
      m_view(std::make_shared<SMonitorView>()) {}

CMonitorServer::~CMonitorServer() {
    StopServer();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_parkedThreads.notify_all();
    // Connections still being served end at once instead of running out
    // their time-outs.
    m_connections.CloseAll();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

void CMonitorServer::SetView(SMonitorView view) {
    auto next = std::make_shared<const SMonitorView>(std::move(view));
    bool loginChanged;
    {
        std::lock_guard<std::mutex> lock(m_viewMutex);
        loginChanged = next->userName != m_view->userName || next->password != m_view->password ||
                       next->authEnabled != m_view->authEnabled;
        m_view = std::move(next);
    }
    if (loginChanged) {
        m_logins.ClearSessions();
    }
}

std::shared_ptr<const SMonitorView> CMonitorServer::View() const {
    std::lock_guard<std::mutex> lock(m_viewMutex);
    return m_view;
}

bool CMonitorServer::StartServer(int port, std::string* error) {
    if (IsListening()) {
        return true;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    try {
        m_listen.Create(CSimpleBlockSocket::kStream);
        m_listen.Bind(address);
        m_listen.Listen();
    } catch (const CSimpleBlockSocketException& e) {
        m_listen.Close();
        if (error) {
            *error = e.ErrorMessage();
        }
        return false;
    }
    m_streams.Open();
    bool wake;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_port = m_listen.LocalPort();
        m_listening = true;
        wake = HandOverLocked();
    }
    if (wake) {
        m_parkedThreads.notify_one();
    }
    return true;
}

void CMonitorServer::StopServer() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_listening) {
            return;
        }
        m_listening = false;
        m_port = 0;
    }
    m_streams.CloseAll();
    // The waiting Accept answers 0; the handle is released only after it
    // has left, so its number cannot be reused under it.
    m_listen.Interrupt();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_leaderLeft.wait(lock, [&] { return !m_leaderActive; });
    }
    m_listen.Close();
    m_security.Flush(true);
}

bool CMonitorServer::IsListening() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listening;
}

int CMonitorServer::Port() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_port;
}

int CMonitorServer::ThreadCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_threads.size());
}

bool CMonitorServer::HandOverLocked(std::uint64_t accepted) {
    if (!m_listening || m_quit) {
        return false;
    }
    if (m_parked > 0) {
        return true;
    }
    if (static_cast<int>(m_threads.size()) > m_serving) {
        // A thread that has just finished its connection parks in a moment
        // and takes the accepting then.
        return false;
    }
    if (static_cast<int>(m_threads.size()) < m_maxThreads + m_streams.TotalClients()) {
        m_threads.emplace_back([this] { ThreadMain(); });
    } else {
        // Every thread is busy: the one freed here becomes the acceptor.
        std::string address;
        if (m_connections.CloseOldestIdle(accepted, &address)) {
            m_security.Note(CSecurityLog::EEvent::ConnectionDropped, address);
        }
    }
    return false;
}

void CMonitorServer::ThreadMain() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++m_parked;
        m_parkedThreads.wait(lock, [&] { return m_quit || (m_listening && !m_leaderActive); });
        --m_parked;
        if (m_quit) {
            return;
        }
        m_leaderActive = true;
        lock.unlock();
        // One thread accepts, then serves what it accepted: its name says which.
        SetThreadName("web-accept");

        CSimpleHttpBlockSocket connection;
        sockaddr_in peer{};
        int accepted = -1;
        try {
            accepted = m_listen.Accept(connection, peer);
        } catch (const CSimpleBlockSocketException&) {
        }
        // Registered at once, so that a hand-over that finds every thread
        // busy can always close the oldest idle connection.
        const std::uint64_t id =
            accepted == 1 ? m_connections.Add(connection.Handle(), AddressText(peer)) : 0;
        lock.lock();
        m_leaderActive = false;
        m_leaderLeft.notify_all();
        if (accepted != 1) {
            if (accepted < 0 && m_listening && !m_quit) {
                // Out of descriptors, or a connection reset before it was
                // taken: wait a little and accept again rather than stop.
                m_parkedThreads.wait_for(lock, std::chrono::milliseconds(50),
                                         [&] { return m_quit || !m_listening; });
            }
            continue;
        }
        ++m_serving;
        const bool wake = HandOverLocked(id);
        lock.unlock();
        if (wake) {
            m_parkedThreads.notify_one();
        }
        SetThreadName("web-conn");
        const std::string date =
            CMonitorRequest::HttpDate(std::chrono::system_clock::to_time_t(m_clock.Now()));
        ServeConnection(connection, id, peer, date);
        m_connections.Remove(id);
        connection.Close();
        SetThreadName("web-idle");
        lock.lock();
        --m_serving;
    }
}

bool CMonitorServer::Admit(const std::string& address, const SMonitorView& view) {
    const EIpVerdict verdict =
        CheckIpFilter(view.ipFilterEnabled, view.ipFilterMode, view.ipList, address);
    std::string line;
    {
        std::lock_guard<std::mutex> lock(m_addressMutex);
        if (verdict == EIpVerdict::Denied) {
            if (m_refusals.insert("1|" + address).second) {
                line = "Deny the remote request from IP:" + address;
            }
        } else if (verdict == EIpVerdict::NotAccepted) {
            if (m_refusals.insert("2|" + address).second) {
                line = "Receive the remote request from IP:" + address +
                       ".But it isnot an accepted IP addresses.Refuse it.";
            }
        } else if (address != m_lastAddress) {
            m_lastAddress = address;
            line = "Accept the remote video monitoring requests from IP:" + address;
        }
    }
    if (!line.empty() && m_log) {
        m_log(line);
    }
    return verdict == EIpVerdict::Allowed;
}

void CMonitorServer::ServeConnection(CSimpleHttpBlockSocket& connection, std::uint64_t id,
                                     const sockaddr_in& peer, const std::string& date) {
    const std::string address = AddressText(peer);
    const std::shared_ptr<const SMonitorView> view = View();
    if (!Admit(address, *view)) {
        return;
    }
    try {
        CMonitorRequest request(connection, *view, m_logins, address, date);
        request.SetRequestRead([&] { m_connections.SetBusy(id); });
        request.SetStreams(&m_streams);
        request.SetSecurityLog(&m_security);
        request.SetDrop([this, id] { m_connections.Shut(id); });
        request.Serve();
    } catch (const CSimpleBlockSocketException& e) {
        // The connection ends here; its message has no reader.
        char message[200];
        e.GetErrorMessage(message, sizeof message);
    }
}
