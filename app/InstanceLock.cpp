#include "app/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CInstanceLock::CInstanceLock(std::string path) : m_path(std::move(path)) {}

CInstanceLock::~CInstanceLock() {
    Release();
}

CInstanceLock::EResult CInstanceLock::Acquire() {
    if (m_fd >= 0) {
        return EResult::Acquired;
    }
    // The fallback lives in the shared /tmp: never follow a planted link, and only
    // trust a file of our own.
    int fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return EResult::Failed;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return EResult::Failed;
    }
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? EResult::HeldElsewhere : EResult::Failed;
    }
    m_fd = fd;
    return EResult::Acquired;
}

void CInstanceLock::Release() {
    if (m_fd >= 0) {
        // Closing the only descriptor drops the lock. The file stays: removing it
        // would let a starting copy lock a new file while another waits on the old.
        close(m_fd);
        m_fd = -1;
    }
}

std::string CInstanceLock::LockPath(const std::string& runtimeDir, uid_t uid) {
    if (!runtimeDir.empty() && runtimeDir.front() == '/') {
        std::string dir = runtimeDir;
        while (dir.size() > 1 && dir.back() == '/') {
            dir.pop_back();
        }
        return (dir == "/" ? "" : dir) + "/vigilo.lock";
    }
    return "/tmp/vigilo-" + std::to_string(uid) + ".lock";
}

std::string CInstanceLock::DefaultPath() {
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    return LockPath(runtimeDir != nullptr ? runtimeDir : "", geteuid());
}

std::string CInstanceLock::AnotherInstanceText(const std::string& appName) {
    return "Another " + appName + " is running.";
}
