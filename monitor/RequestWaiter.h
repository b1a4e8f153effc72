#pragma once

#include "base/Clock.h"
#include "base/UniqueFd.h"
#include "net/SimpleHttpBlockSocket.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CConnectionTable;

// An accepted connection that has not been given a thread yet.
struct SWaitingConnection {
    std::unique_ptr<CSimpleHttpBlockSocket> m_socket;
    std::uint64_t m_id = 0;
    std::string m_address;
    // When it is closed if it has sent nothing by then.
    CClock::MonoTime m_deadline{};
    // Nothing was seen from it yet: a thread waits a moment for its first
    // bytes and gives it back if they do not come.
    bool m_quiet = false;
};

// The monitoring server's one thread ("web-poll") that accepts connections
// and waits, in one epoll set, for each one's first request bytes, so that a
// connection that sends nothing holds no thread. A connection is handed on
// once it has bytes to read; one that closes first, or sends nothing within
// the time-out (in the clock's time), is closed here. At most `maxWaiting`
// wait at once: beyond, the oldest is closed, so descriptors cannot run out.
class CRequestWaiter {
public:
    // The address filter and the accept line; false closes the connection.
    using AdmitFn = std::function<bool(const std::string& address)>;
    // A connection with bytes to read, for a connection thread.
    using ReadyFn = std::function<void(SWaitingConnection&& connection)>;
    // A connection that has sent nothing yet, offered to a thread that is
    // free anyway, which saves the hand-over once its request comes; true
    // when taken (it is then moved from).
    using OfferFn = std::function<bool(SWaitingConnection& connection)>;
    // A connection closed unserved to stay under the cap.
    using DroppedFn = std::function<void(const std::string& address)>;

    struct SHandlers {
        AdmitFn admit;
        ReadyFn ready;
        OfferFn offer;
        DroppedFn dropped;
    };

    CRequestWaiter(CClock& clock, CConnectionTable& table, int maxWaiting,
                   std::chrono::milliseconds timeout);
    ~CRequestWaiter();
    CRequestWaiter(const CRequestWaiter&) = delete;
    CRequestWaiter& operator=(const CRequestWaiter&) = delete;

    // Starts the thread accepting on `listen`, a non-blocking listening
    // socket. False, with errno set, when the poll cannot be made.
    bool Start(CSimpleBlockSocket& listen, SHandlers handlers);
    // Ends the thread and closes the connections still waiting; `listen` is
    // no longer touched on return.
    void Stop();
    // From any thread: an offered connection that stayed silent waits here
    // again, until its first deadline; closed when the waiting has stopped.
    void GiveBack(SWaitingConnection connection);
    bool IsRunning() const { return m_thread.joinable(); }
    // Connections waiting for their first bytes.
    int Count() const { return m_count.load(); }

private:
    void Run();
    void Wake();
    void AcceptAll();
    // Hands the connection on if it has spoken, closes it if it has gone,
    // else offers it to a free thread (when `offer`) or watches it. A
    // connection given back is not offered again.
    void Watch(SWaitingConnection connection, bool offer);
    // Into the epoll set, the oldest closed when it is full.
    void WatchSilent(SWaitingConnection connection);
    void TakeGivenBack();
    // A watched connection reported readable or closed.
    void Check(std::uint64_t id);
    // Closes the connections whose time is up.
    void Expire();
    // Milliseconds to wait in epoll: until the next deadline on a real
    // clock, until woken on a manual one (its listener wakes this thread).
    int WaitMs() const;
    void Close(SWaitingConnection& connection);
    void DropOldest();

    CClock& m_clock;
    CConnectionTable& m_table;
    const int m_maxWaiting;
    const std::chrono::milliseconds m_timeout;
    CSimpleBlockSocket* m_listen = nullptr;
    SHandlers m_handlers;
    CUniqueFd m_epoll;
    CUniqueFd m_wake;
    int m_clockListener = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_count{0};
    // Out of descriptors: the listener is left alone until then, and a
    // waiting connection is closed to free one.
    std::chrono::steady_clock::time_point m_listenPausedUntil{};
    bool m_listenPaused = false;
    // Only this thread touches the map. Every connection gets the same
    // time-out and ids grow with each accept, so id order is deadline order.
    std::map<std::uint64_t, SWaitingConnection> m_waiting;
    std::mutex m_givenBackMutex;
    std::vector<SWaitingConnection> m_givenBack;
    bool m_takingBack = false;
    std::thread m_thread;
};
