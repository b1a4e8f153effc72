#pragma once

#include "base/Clock.h"
#include "monitor/ConnectionTable.h"
#include "monitor/LoginGuard.h"
#include "monitor/MonitorView.h"
#include "monitor/RequestWaiter.h"
#include "monitor/SecurityLog.h"
#include "monitor/StreamHub.h"
#include "net/SimpleBlockSocket.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The "Remote Video Monitoring" web server: one listening socket, one thread
// that accepts connections and waits for their first request bytes all
// together, and connection threads that read and answer a request once it
// has begun to arrive. A connection that sends nothing holds no thread;
// after the request time-out it is closed, and of too many such connections
// the oldest are closed. Threads are kept for the next connections instead
// of ending, and their number is capped; when the cap is reached the oldest
// connection whose thread still waits for the rest of its request is closed
// to make room. Live streams hold their thread for as long as they run and
// do not count against the cap (their own number is capped per camera), so
// pages and pictures are still served.
class CMonitorServer {
public:
    // Safe from any thread; appends one line to the event log.
    using LogFn = std::function<void(const std::string& text)>;
    static constexpr int kDefaultMaxThreads = 64;
    // Connections held while they wait for their first bytes. Each costs a
    // descriptor and a small buffer, no thread.
    static constexpr int kDefaultMaxWaiting = 512;

    CMonitorServer(CClock& clock, LogFn log, int maxThreads = kDefaultMaxThreads,
                   int maxWaiting = kDefaultMaxWaiting);
    ~CMonitorServer();
    CMonitorServer(const CMonitorServer&) = delete;
    CMonitorServer& operator=(const CMonitorServer&) = delete;

    // The settings and counts the next requests see. A change of the user
    // name or password ends the sessions of logged-in browsers.
    void SetView(SMonitorView view);
    std::shared_ptr<const SMonitorView> View() const;

    // Listens on `port` of every local IPv4 address (0: the system picks)
    // and starts the thread that accepts. On a socket failure the socket is closed,
    // `error` gets the failure's text and the answer is false.
    bool StartServer(int port, std::string* error = nullptr);
    // Ends the accepting thread, closes the connections that have sent
    // nothing and the listening socket, so the port is free on return. Live
    // streams end after the part they are sending; other connections being
    // served finish on their own.
    void StopServer();
    bool IsListening() const;
    // The port listened on; 0 while stopped.
    int Port() const;

    // The accepting thread while listening, and the connection threads.
    int ThreadCount() const;
    int ConnectionCount() const { return m_connections.Count(); }
    // Connections waiting, without a thread, for their first bytes.
    int WaitingCount() const { return m_waiter.Count(); }
    CLoginGuard& Logins() { return m_logins; }
    // Where the picture timer puts the newest JPEG of each camera for the
    // live streams.
    CStreamHub& Streams() { return m_streams; }
    // Failed logins, refusals and dropped connections, counted per address.
    CSecurityLog& Security() { return m_security; }

private:
    void ThreadMain();
    // On the accepting thread: queues a connection with bytes to read for
    // the connection threads, making a thread or room for one when none is
    // free.
    void Enqueue(SWaitingConnection&& connection);
    // On the accepting thread: gives a connection that has not spoken yet
    // to a thread that is free anyway; false when none is.
    bool Offer(SWaitingConnection& connection);
    // With the mutex held: makes threads for the queued connections, up to
    // the cap, and beyond it closes the oldest half-read requests (`spare`
    // aside), whose peers go to `dropped`.
    void MakeRoomLocked(std::uint64_t spare, std::vector<std::string>& dropped);
    void NoteDropped(const std::vector<std::string>& dropped);
    void ServeConnection(CSimpleHttpBlockSocket& connection, std::uint64_t id,
                         const std::string& address, const std::string& date);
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

    CRequestWaiter m_waiter;

    mutable std::mutex m_mutex;
    std::condition_variable m_work;
    // Connections with bytes to read, oldest first, for the next free thread.
    std::deque<SWaitingConnection> m_ready;
    std::vector<std::thread> m_threads;
    // Threads between taking a connection and its end; the others wait for
    // the next one.
    int m_serving = 0;
    bool m_listening = false;
    bool m_quit = false;
    int m_port = 0;

    // The view and the log memory have locks of their own, so requests do
    // not queue behind the hand-over of connections.
    mutable std::mutex m_viewMutex;
    std::shared_ptr<const SMonitorView> m_view;
    std::mutex m_addressMutex;
    // Refusals already logged ("1|" or "2|" + address) and the last
    // accepted address: each is logged once.
    std::set<std::string> m_refusals;
    std::string m_lastAddress;
};
