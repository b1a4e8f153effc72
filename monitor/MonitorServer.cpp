#include "monitor/MonitorServer.h"

#include "base/ThreadName.h"
#include "monitor/IpFilter.h"
#include "monitor/MonitorRequest.h"
#include "net/SimpleBlockSocketException.h"
#include "net/SimpleHttpBlockSocket.h"

#include <cerrno>
#include <chrono>

#include <netinet/in.h>
#include <poll.h>

namespace {

// How long a free thread waits for the request of a connection that has not
// sent it yet. A client sends its request right after the connect, so this
// nearly always saves the hand-over from the accepting thread; a silent one
// goes back to wait there.
constexpr int kQuietWaitMs = 20;

// Whether the peer sends something, or closes, within kQuietWaitMs.
bool FirstBytesSoon(int handle) {
    pollfd fds = {handle, POLLIN, 0};
    int result;
    do {
        result = ::poll(&fds, 1, kQuietWaitMs);
    } while (result < 0 && errno == EINTR);
    return result != 0;
}

} // namespace

CMonitorServer::CMonitorServer(CClock& clock, LogFn log, int maxThreads, int maxWaiting)
    : m_clock(clock), m_log(std::move(log)), m_maxThreads(maxThreads < 2 ? 2 : maxThreads),
      m_logins(clock), m_streams(clock), m_security(clock, m_log),
      // A connection that sends nothing is closed after the time-out a
      // thread would have waited for its request line.
      m_waiter(clock, m_connections, maxWaiting,
               std::chrono::seconds(CMonitorRequest::kTimeoutSeconds)),
      m_view(std::make_shared<SMonitorView>()) {}

CMonitorServer::~CMonitorServer() {
    StopServer();
    std::deque<SWaitingConnection> unserved;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        unserved.swap(m_ready);
    }
    m_work.notify_all();
    // Connections still being served end at once instead of running out
    // their time-outs; those no thread took yet are closed unanswered.
    m_connections.CloseAll();
    for (SWaitingConnection& connection : unserved) {
        m_connections.Remove(connection.m_id);
        connection.m_socket->Close();
    }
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
        m_listen.SetNonBlocking();
    } catch (const CSimpleBlockSocketException& e) {
        m_listen.Close();
        if (error) {
            *error = e.ErrorMessage();
        }
        return false;
    }
    CRequestWaiter::SHandlers handlers;
    handlers.admit = [this](const std::string& peer) { return Admit(peer, *View()); };
    handlers.ready = [this](SWaitingConnection&& connection) { Enqueue(std::move(connection)); };
    handlers.offer = [this](SWaitingConnection& connection) { return Offer(connection); };
    handlers.dropped = [this](const std::string& peer) {
        m_security.Note(CSecurityLog::EEvent::ConnectionDropped, peer);
    };
    if (!m_waiter.Start(m_listen, std::move(handlers))) {
        const CSimpleBlockSocketException failure("Listen Socket");
        m_listen.Close();
        if (error) {
            *error = failure.ErrorMessage();
        }
        return false;
    }
    m_streams.Open();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_port = m_listen.LocalPort();
    m_listening = true;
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
    // The handle is released only after the accepting thread has ended, so
    // its number cannot be reused under it.
    m_waiter.Stop();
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
    return static_cast<int>(m_threads.size()) + (m_listening ? 1 : 0);
}

void CMonitorServer::Enqueue(SWaitingConnection&& connection) {
    std::vector<std::string> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_quit) {
            m_connections.Remove(connection.m_id);
            return;
        }
        m_ready.push_back(std::move(connection));
        MakeRoomLocked(0, dropped);
    }
    // Told after unlocking, so that the woken thread does not block on the
    // mutex.
    m_work.notify_one();
    NoteDropped(dropped);
}

bool CMonitorServer::Offer(SWaitingConnection& connection) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int free = static_cast<int>(m_threads.size()) - m_serving;
        if (m_quit || free <= static_cast<int>(m_ready.size())) {
            return false;
        }
        connection.m_quiet = true;
        m_ready.push_back(std::move(connection));
    }
    m_work.notify_one();
    return true;
}

void CMonitorServer::MakeRoomLocked(std::uint64_t spare, std::vector<std::string>& dropped) {
    // Threads not serving are waiting for work or about to look for it.
    const int free = static_cast<int>(m_threads.size()) - m_serving;
    int missing = static_cast<int>(m_ready.size()) - free;
    const int cap = m_maxThreads + m_streams.TotalClients();
    for (; missing > 0 && static_cast<int>(m_threads.size()) < cap; --missing) {
        m_threads.emplace_back([this] { ThreadMain(); });
    }
    if (missing > 0) {
        // Requests that stopped halfway give their threads up to those that
        // have arrived; a thread that is answering is waited for.
        m_connections.CloseOldestReading(missing, spare, &dropped);
    }
}

void CMonitorServer::NoteDropped(const std::vector<std::string>& dropped) {
    for (const std::string& address : dropped) {
        m_security.Note(CSecurityLog::EEvent::ConnectionDropped, address);
    }
}

void CMonitorServer::ThreadMain() {
    SetThreadName("web-conn");
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [&] { return m_quit || !m_ready.empty(); });
        if (m_quit) {
            return;
        }
        SWaitingConnection connection = std::move(m_ready.front());
        m_ready.pop_front();
        ++m_serving;
        if (connection.m_quiet) {
            lock.unlock();
            const bool spoke = FirstBytesSoon(connection.m_socket->Handle());
            if (!spoke) {
                m_waiter.GiveBack(std::move(connection));
            }
            lock.lock();
            if (!spoke) {
                --m_serving;
                continue;
            }
        }
        // Marked under the lock, so that a hand-over that finds every thread
        // taken always finds this one's connection to close.
        m_connections.SetReading(connection.m_id);
        // Threads that started late find the queue as long as it was: those
        // already stuck halfway through a request are closed now.
        std::vector<std::string> dropped;
        if (!m_ready.empty()) {
            MakeRoomLocked(connection.m_id, dropped);
        }
        lock.unlock();
        NoteDropped(dropped);
        const std::string date =
            CMonitorRequest::HttpDate(std::chrono::system_clock::to_time_t(m_clock.Now()));
        ServeConnection(*connection.m_socket, connection.m_id, connection.m_address, date);
        // Out of the table and free in one step, so that a hand-over never
        // counts this thread as neither closing nor free.
        lock.lock();
        m_connections.Remove(connection.m_id);
        --m_serving;
        connection.m_socket->Close();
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
                                     const std::string& address, const std::string& date) {
    const std::shared_ptr<const SMonitorView> view = View();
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
