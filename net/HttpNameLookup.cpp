/*
 * Runs host name lookups on a worker thread, so a caller can stop waiting at a deadline or on a
 * cancel descriptor. Resolve first tries a numeric parse inline, and otherwise starts or reuses a
 * job. The job is shared between the owner and the thread, which records the result under the
 * job's mutex and then signals an eventfd. WaitForJob polls that eventfd, and Collect joins the
 * thread and takes the addresses, which also clears the pending job.
 */
#include "net/HttpNameLookup.h"

#include "base/ThreadName.h"

#include <cerrno>
#include <mutex>
#include <system_error>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// Owned jointly by the lookup object and its thread, so whichever lets go last frees it. The mutex
// guards m_done, m_rc and m_result.
struct CHttpNameLookup::SJob {
    std::string m_host;
    std::string m_service;
    addrinfo m_hints{};
    HttpLookupFunction m_lookup;
    int m_doneFd = -1; // eventfd, readable once the lookup has finished

    std::mutex m_mutex;
    bool m_done = false;
    int m_rc = EAI_AGAIN;
    addrinfo* m_result = nullptr;

    // An answer nobody collected is freed here. Collect nulls m_result once it has taken it.
    ~SJob() {
        if (m_result)
            freeaddrinfo(m_result);
        if (m_doneFd >= 0)
            ::close(m_doneFd);
    }

    bool Done() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_done;
    }
};

CHttpNameLookup::CHttpNameLookup(HttpLookupFunction lookup) : m_lookup(std::move(lookup)) {
    // An empty function falls back to the platform getaddrinfo.
    if (!m_lookup)
        m_lookup = [](const char* host, const char* service, const addrinfo* hints,
                      addrinfo** result) { return ::getaddrinfo(host, service, hints, result); };
}

CHttpNameLookup::~CHttpNameLookup() {
    if (!m_thread.joinable())
        return;
    // The thread owns its share of the job, so it can finish after us.
    if (m_job && !m_job->Done())
        m_thread.detach();
    else
        m_thread.join();
}

CHttpNameLookup::EResult CHttpNameLookup::Resolve(const std::string& host, int port, int cancelFd,
                                                  std::chrono::steady_clock::time_point deadline,
                                                  CAddrList& out) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    const std::string service = std::to_string(port);

    // Literal addresses, the usual case for cameras, need no lookup thread.
    addrinfo numericHints = hints;
    // AI_NUMERICHOST makes getaddrinfo fail at once on a name instead of querying, so only address
    // literals succeed here.
    numericHints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* literal = nullptr;
    if (::getaddrinfo(host.c_str(), service.c_str(), &numericHints, &literal) == 0) {
        out.reset(literal);
        return EResult::Found;
    }

    if (m_job && (m_job->m_host != host || m_job->m_service != service)) {
        // A lookup of another name is still out: it must end before the next
        // one starts, and its answer is of no use here.
        const EResult waited = WaitForJob(cancelFd, deadline);
        if (waited != EResult::Found)
            return waited;
        CAddrList discarded;
        Collect(discarded);
    }
    // A pending job for the same host and port is reused, so a call after a time-out picks up the
    // earlier lookup instead of starting another.
    if (!m_job && !Start(host, service, hints))
        return EResult::Failed;
    const EResult waited = WaitForJob(cancelFd, deadline);
    if (waited != EResult::Found)
        return waited;
    return Collect(out);
}

bool CHttpNameLookup::Start(const std::string& host, const std::string& service,
                            const addrinfo& hints) {
    auto job = std::make_shared<SJob>();
    job->m_host = host;
    job->m_service = service;
    job->m_hints = hints;
    job->m_lookup = m_lookup;
    // The eventfd is non-blocking and close-on-exec. If it cannot be made, no thread starts.
    job->m_doneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (job->m_doneFd < 0)
        return false;
    try {
        // The lambda holds its own reference to the job.
        m_thread = std::thread([job] {
            SetThreadName("name-lookup");
            addrinfo* found = nullptr;
            const int rc =
                job->m_lookup(job->m_host.c_str(), job->m_service.c_str(), &job->m_hints, &found);
            {
                std::lock_guard<std::mutex> lock(job->m_mutex);
                job->m_done = true;
                job->m_rc = rc;
                // Only a successful lookup's list is kept. A failed one's list is freed outside
                // the lock.
                job->m_result = rc == 0 ? found : nullptr;
            }
            if (rc != 0 && found)
                freeaddrinfo(found);
            eventfd_write(job->m_doneFd, 1);
        });
    } catch (const std::system_error&) {
        // Thread creation failed. The local job and its eventfd are released with it, and m_job
        // stays null.
        return false;
    }
    m_job = std::move(job);
    return true;
}

CHttpNameLookup::EResult
CHttpNameLookup::WaitForJob(int cancelFd, std::chrono::steady_clock::time_point deadline) {
    pollfd fds[2] = {{m_job->m_doneFd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
    const nfds_t count = cancelFd >= 0 ? 2 : 1;
    for (;;) {
        // Done is checked before each poll, so a finished lookup returns at once, and the eventfd,
        // which is never drained, cannot make the loop spin.
        if (m_job->Done())
            return EResult::Found;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // A deadline already passed polls with zero, giving one last check.
        const int rc = ::poll(fds, count, left <= 0 ? 0 : static_cast<int>(left));
        if (rc < 0 && errno != EINTR)
            return EResult::Failed;
        // Cancel wins even when the lookup finished in the same poll. The job then stays pending
        // for the next call.
        if (count == 2 && fds[1].revents != 0)
            return EResult::Cancelled;
        if (rc == 0)
            return m_job->Done() ? EResult::Found : EResult::Timeout;
    }
}

CHttpNameLookup::EResult CHttpNameLookup::Collect(CAddrList& out) {
    // Collect is reached only after WaitForJob returned Found, so the thread has finished or is
    // just past its eventfd write.
    m_thread.join();
    // Moving m_job out ends Pending, whether the lookup succeeded or not.
    const std::shared_ptr<SJob> job = std::move(m_job);
    std::lock_guard<std::mutex> lock(job->m_mutex);
    if (job->m_rc != 0 || !job->m_result)
        return EResult::Failed;
    out.reset(job->m_result);
    // Nulled so the job's destructor does not free the list now owned by out.
    job->m_result = nullptr;
    return EResult::Found;
}
