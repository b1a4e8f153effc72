#pragma once

#include "base/Clock.h"
#include "monitor/ConnectionTable.h"
#include "monitor/LoginGuard.h"
#include "monitor/MonitorView.h"
#include "monitor/SecurityLog.h"
#include "monitor/StreamHub.h"
#include "net/SimpleBlockSocket.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>

class CSimpleHttpBlockSocket;

// The "Remote Video Monitoring" web server: one listening socket, one thread
// at a time waiting in Accept, and each accepted connection served by the
// thread that accepted it while the next thread takes over the waiting.
// Threads are kept for the next connections instead of ending, and their
// number is capped; when the cap is reached the oldest connection still
// waiting for its request is closed to make room. Live streams hold their
// thread for as long as they run and do not count against the cap (their
// own number is capped per camera), so pages and pictures are still served.
class CMonitorServer {
public:
    // Safe from any thread; appends one line to the event log.
    using LogFn = std::function<void(const std::string& text)>;
    static constexpr int kDefaultMaxThreads = 64;

    CMonitorServer(CClock& clock, LogFn log, int maxThreads = kDefaultMaxThreads);
    ~CMonitorServer();
    CMonitorServer(const CMonitorServer&) = delete;
    CMonitorServer& operator=(const CMonitorServer&) = delete;

    // The settings and counts the next requests see. A change of the user
    // name or password ends the sessions of logged-in browsers.
    void SetView(SMonitorView view);
    std::shared_ptr<const SMonitorView> View() const;

    // Listens on `port` of every local IPv4 address (0: the system picks)
    // and starts the acceptor. On a socket failure the socket is closed,
    // `error` gets the failure's text and the answer is false.
    bool StartServer(int port, std::string* error = nullptr);
    // Closes the listening socket once the waiting acceptor has left it, so
    // the port is free on return. Live streams end after the part they are
    // sending; other connections being served finish on their own.
    void StopServer();
    bool IsListening() const;
    // The port listened on; 0 while stopped.
    int Port() const;

    int ThreadCount() const;
    int ConnectionCount() const { return m_connections.Count(); }
    CLoginGuard& Logins() { return m_logins; }
    // Where the picture timer puts the newest JPEG of each camera for the
    // live streams.
    CStreamHub& Streams() { return m_streams; }
    // Failed logins, refusals and dropped connections, counted per address.
    CSecurityLog& Security() { return m_security; }

private:
    void ThreadMain();
    // With the mutex held: decides who waits in Accept next: a new thread is
    // made here, a parked one is to be woken (true; the caller notifies
    // after unlocking, so the woken thread does not block on the mutex), or
    // the oldest idle connection is closed so a thread comes free.
    bool HandOverLocked(std::uint64_t accepted = 0);
    void ServeConnection(CSimpleHttpBlockSocket& connection, std::uint64_t id,
                         const sockaddr_in& peer, const std::string& date);
    // The address filter and the accept line; false for a refused client.
    bool Admit(const std::string& address, const SMonitorView& view);

    CClock& m_clock;
    LogFn m_log;
    const int m_maxThreads;
    CSimpleBlockSocket m_listen;
    CConnectionTable m_connections;
    CLoginGuard m_logins;
    CStreamHub m_streams;
    CSecurityLog m_security;

    mutable std::mutex m_mutex;
    std::condition_variable m_parkedThreads;
    std::condition_variable m_leaderLeft;
    std::vector<std::thread> m_threads;
    int m_parked = 0;
    // Threads between an accept and the end of that connection. The others
    // are parked or about to park, and any of them can take the accepting.
    int m_serving = 0;
    bool m_listening = false;
    bool m_leaderActive = false;
    bool m_quit = false;
    int m_port = 0;

    // The view and the log memory have locks of their own, so requests do
    // not queue behind the hand-over of the accepting.
    mutable std::mutex m_viewMutex;
    std::shared_ptr<const SMonitorView> m_view;
    std::mutex m_addressMutex;
    // Refusals already logged ("1|" or "2|" + address) and the last
    // accepted address: each is logged once.
    std::set<std::string> m_refusals;
    std::string m_lastAddress;
};
