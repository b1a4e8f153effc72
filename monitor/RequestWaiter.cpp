#include "monitor/RequestWaiter.h"

#include "base/ThreadName.h"
#include "monitor/ConnectionTable.h"
#include "net/SimpleBlockSocketException.h"
#include "net/SimpleHttpBlockSocket.h"

#include <cerrno>
#include <climits>
#include <cstdint>

#include <arpa/inet.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kWakeId = 0; // connection ids start at 1
constexpr std::uint64_t kListenId = UINT64_MAX;
// Connections taken from the listener in one turn, so that those already
// waiting are looked at between bursts.
constexpr int kAcceptBurst = 64;
constexpr std::chrono::milliseconds kListenPause{50};

std::string AddressText(const sockaddr_in& peer) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    return text;
}

enum class EPeek { Bytes, Nothing, Closed };

// Whether the peer has sent something, without taking it.
EPeek Peek(int fd) {
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
        return EPeek::Bytes;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return EPeek::Nothing;
    }
    return EPeek::Closed;
}

// Rounded up, so that a wake-up never comes just before the deadline.
int MillisecondsUntil(std::chrono::steady_clock::time_point when,
                      std::chrono::steady_clock::time_point now) {
    if (when <= now) {
        return 0;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

} // namespace

CRequestWaiter::CRequestWaiter(CClock& clock, CConnectionTable& table, int maxWaiting,
                               std::chrono::milliseconds timeout)
    : m_clock(clock), m_table(table), m_maxWaiting(maxWaiting < 1 ? 1 : maxWaiting),
      m_timeout(timeout) {}

CRequestWaiter::~CRequestWaiter() {
    Stop();
}

bool CRequestWaiter::Start(CSimpleBlockSocket& listen, SHandlers handlers) {
    Stop();
    m_epoll.Reset(::epoll_create1(EPOLL_CLOEXEC));
    m_wake.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_epoll.IsOpen() || !m_wake.IsOpen()) {
        const int error = errno;
        m_epoll.Reset();
        m_wake.Reset();
        errno = error;
        return false;
    }
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u64 = kWakeId;
    epoll_event accept{};
    accept.events = EPOLLIN;
    accept.data.u64 = kListenId;
    if (::epoll_ctl(m_epoll.Get(), EPOLL_CTL_ADD, m_wake.Get(), &wake) != 0 ||
        ::epoll_ctl(m_epoll.Get(), EPOLL_CTL_ADD, listen.Handle(), &accept) != 0) {
        const int error = errno;
        m_epoll.Reset();
        m_wake.Reset();
        errno = error;
        return false;
    }
    m_listen = &listen;
    m_handlers = std::move(handlers);
    m_listenPaused = false;
    m_stop = false;
    {
        std::lock_guard<std::mutex> lock(m_givenBackMutex);
        m_takingBack = true;
    }
    if (m_clock.IsManual()) {
        // No real deadline to wait for: each advance of the clock wakes the
        // thread to look at the deadlines again.
        m_clockListener = m_clock.AddListener([this] { Wake(); });
    }
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CRequestWaiter::Stop() {
    if (!m_thread.joinable()) {
        return;
    }
    m_stop = true;
    Wake();
    m_thread.join();
    if (m_clockListener != 0) {
        m_clock.RemoveListener(m_clockListener);
        m_clockListener = 0;
    }
    m_epoll.Reset();
    m_wake.Reset();
    m_listen = nullptr;
}

void CRequestWaiter::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake.Get(), &one, sizeof one);
}

void CRequestWaiter::Run() {
    SetThreadName("web-poll");
    epoll_event events[64];
    while (!m_stop.load()) {
        const int count = ::epoll_wait(m_epoll.Get(), events, 64, WaitMs());
        if (count < 0 && errno != EINTR) {
            break;
        }
        // Deadlines first: a connection accepted in this turn is then never
        // handed on before one whose time was up at the same moment.
        TakeGivenBack();
        Expire();
        if (m_listenPaused && std::chrono::steady_clock::now() >= m_listenPausedUntil) {
            epoll_event accept{};
            accept.events = EPOLLIN;
            accept.data.u64 = kListenId;
            ::epoll_ctl(m_epoll.Get(), EPOLL_CTL_MOD, m_listen->Handle(), &accept);
            m_listenPaused = false;
        }
        for (int i = 0; i < count && !m_stop.load(); ++i) {
            const std::uint64_t id = events[i].data.u64;
            if (id == kWakeId) {
                std::uint64_t value;
                [[maybe_unused]] const ssize_t got = ::read(m_wake.Get(), &value, sizeof value);
            } else if (id == kListenId) {
                AcceptAll();
            } else {
                Check(id);
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_givenBackMutex);
        m_takingBack = false;
    }
    TakeGivenBack();
    for (auto& [id, connection] : m_waiting) {
        Close(connection);
    }
    m_waiting.clear();
    m_count = 0;
}

int CRequestWaiter::WaitMs() const {
    const auto now = std::chrono::steady_clock::now();
    int wait = -1;
    if (!m_waiting.empty() && !m_clock.IsManual()) {
        wait = MillisecondsUntil(m_waiting.begin()->second.m_deadline, m_clock.Monotonic());
    }
    if (m_listenPaused) {
        const int pause = MillisecondsUntil(m_listenPausedUntil, now);
        wait = wait < 0 ? pause : std::min(wait, pause);
    }
    return wait;
}

void CRequestWaiter::AcceptAll() {
    for (int i = 0; i < kAcceptBurst; ++i) {
        auto socket = std::make_unique<CSimpleHttpBlockSocket>();
        sockaddr_in peer{};
        try {
            if (m_listen->Accept(*socket, peer) != 1) {
                return;
            }
        } catch (const CSimpleBlockSocketException& e) {
            const int error = e.ErrorCode();
            if ((error == EMFILE || error == ENFILE) && !m_waiting.empty()) {
                // Out of descriptors: the oldest silent connection makes room.
                DropOldest();
                continue;
            }
            if (error == ECONNABORTED || error == EPROTO || error == EPERM) {
                // Reset before it was taken: the next one may be fine.
                continue;
            }
            // Nothing to free here: leave the listener alone for a moment
            // instead of spinning on it.
            epoll_event none{};
            none.data.u64 = kListenId;
            ::epoll_ctl(m_epoll.Get(), EPOLL_CTL_MOD, m_listen->Handle(), &none);
            m_listenPaused = true;
            m_listenPausedUntil = std::chrono::steady_clock::now() + kListenPause;
            return;
        }
        const std::string address = AddressText(peer);
        if (m_handlers.admit && !m_handlers.admit(address)) {
            continue; // the socket closes as it goes
        }
        SWaitingConnection connection;
        connection.m_id = m_table.Add(socket->Handle(), address);
        connection.m_socket = std::move(socket);
        connection.m_address = address;
        connection.m_deadline = m_clock.Monotonic() + m_timeout;
        Watch(std::move(connection), true);
    }
}

void CRequestWaiter::Watch(SWaitingConnection connection, bool offer) {
    // A client that sent its request with the connect needs no wait; one
    // whose request is on its way is best waited for by a free thread,
    // unless a free thread has just given it back.
    switch (Peek(connection.m_socket->Handle())) {
    case EPeek::Bytes:
        m_handlers.ready(std::move(connection));
        return;
    case EPeek::Closed:
        Close(connection);
        return;
    case EPeek::Nothing:
        break;
    }
    if (!offer || !m_handlers.offer || !m_handlers.offer(connection)) {
        WatchSilent(std::move(connection));
    }
}

void CRequestWaiter::WatchSilent(SWaitingConnection connection) {
    connection.m_quiet = false;
    if (static_cast<int>(m_waiting.size()) >= m_maxWaiting) {
        DropOldest();
    }
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.u64 = connection.m_id;
    if (::epoll_ctl(m_epoll.Get(), EPOLL_CTL_ADD, connection.m_socket->Handle(), &event) != 0) {
        // Cannot be watched: a thread waits for it with its read time-out.
        m_handlers.ready(std::move(connection));
        return;
    }
    const std::uint64_t id = connection.m_id;
    m_waiting.emplace(id, std::move(connection));
    m_count = static_cast<int>(m_waiting.size());
}

void CRequestWaiter::GiveBack(SWaitingConnection connection) {
    {
        std::lock_guard<std::mutex> lock(m_givenBackMutex);
        if (m_takingBack) {
            m_givenBack.push_back(std::move(connection));
            // Under the lock: the thread ends, and the wake-up descriptor
            // goes, only after it has stopped taking connections back.
            Wake();
            return;
        }
    }
    Close(connection);
}

void CRequestWaiter::TakeGivenBack() {
    std::vector<SWaitingConnection> given;
    {
        std::lock_guard<std::mutex> lock(m_givenBackMutex);
        given.swap(m_givenBack);
    }
    for (SWaitingConnection& connection : given) {
        if (m_stop.load()) {
            Close(connection);
        } else {
            Watch(std::move(connection), false);
        }
    }
}

void CRequestWaiter::Check(std::uint64_t id) {
    auto it = m_waiting.find(id);
    if (it == m_waiting.end()) {
        return;
    }
    const EPeek peek = Peek(it->second.m_socket->Handle());
    if (peek == EPeek::Nothing) {
        return;
    }
    SWaitingConnection connection = std::move(it->second);
    ::epoll_ctl(m_epoll.Get(), EPOLL_CTL_DEL, connection.m_socket->Handle(), nullptr);
    m_waiting.erase(it);
    m_count = static_cast<int>(m_waiting.size());
    if (peek == EPeek::Bytes) {
        m_handlers.ready(std::move(connection));
    } else {
        Close(connection);
    }
}

void CRequestWaiter::Expire() {
    const CClock::MonoTime now = m_clock.Monotonic();
    while (!m_waiting.empty() && m_waiting.begin()->second.m_deadline <= now) {
        SWaitingConnection connection = std::move(m_waiting.begin()->second);
        m_waiting.erase(m_waiting.begin());
        m_count = static_cast<int>(m_waiting.size());
        const int handle = connection.m_socket->Handle();
        ::epoll_ctl(m_epoll.Get(), EPOLL_CTL_DEL, handle, nullptr);
        // Bytes that came in the same moment as the deadline still count.
        if (Peek(handle) == EPeek::Bytes) {
            m_handlers.ready(std::move(connection));
        } else {
            Close(connection);
        }
    }
}

void CRequestWaiter::Close(SWaitingConnection& connection) {
    // Out of the table before the handle number can be reused.
    m_table.Remove(connection.m_id);
    connection.m_socket->Close();
}

void CRequestWaiter::DropOldest() {
    SWaitingConnection connection = std::move(m_waiting.begin()->second);
    m_waiting.erase(m_waiting.begin());
    m_count = static_cast<int>(m_waiting.size());
    ::epoll_ctl(m_epoll.Get(), EPOLL_CTL_DEL, connection.m_socket->Handle(), nullptr);
    Close(connection);
    if (m_handlers.dropped) {
        m_handlers.dropped(connection.m_address);
    }
}
