#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <netdb.h>

struct CAddrInfoFree {
    void operator()(addrinfo* info) const { freeaddrinfo(info); }
};
using CAddrList = std::unique_ptr<addrinfo, CAddrInfoFree>;

// getaddrinfo's shape. The platform's lookup is the default; tests put a
// resolver that hangs in its place. A result it returns is freed with
// freeaddrinfo.
using HttpLookupFunction = std::function<int(const char* host, const char* service,
                                             const addrinfo* hints, addrinfo** result)>;

// The name lookups of one peer (one camera), at most one in flight.
// getaddrinfo cannot be interrupted, so a lookup runs on a thread of its own
// and the caller waits for it only until its deadline. A lookup the caller
// gave up on is not repeated: the next Resolve waits for the same one and
// takes its answer, so a peer whose name server hangs holds one thread, not
// one more per time-out. Not for use by two threads at once.
class CHttpNameLookup {
public:
    enum class EResult { Found, Failed, Timeout, Cancelled };

    explicit CHttpNameLookup(HttpLookupFunction lookup = {});
    // Never waits: a lookup still hanging is left to finish alone.
    ~CHttpNameLookup();
    CHttpNameLookup(const CHttpNameLookup&) = delete;
    CHttpNameLookup& operator=(const CHttpNameLookup&) = delete;

    // The TCP addresses of host:port into out. A literal address needs no
    // thread. Gives up at deadline (Timeout) or when cancelFd (-1: none)
    // becomes readable (Cancelled), leaving the lookup running for the next
    // call.
    EResult Resolve(const std::string& host, int port, int cancelFd,
                    std::chrono::steady_clock::time_point deadline, CAddrList& out);

    // A lookup has been started and its answer not yet taken.
    bool Pending() const { return m_job != nullptr; }

private:
    struct SJob;

    bool Start(const std::string& host, const std::string& service, const addrinfo& hints);
    // Waits for the running lookup to finish; Found means it has.
    EResult WaitForJob(int cancelFd, std::chrono::steady_clock::time_point deadline);
    // Joins the finished lookup and hands over its answer.
    EResult Collect(CAddrList& out);

    HttpLookupFunction m_lookup;
    std::shared_ptr<SJob> m_job;
    std::thread m_thread;
};
