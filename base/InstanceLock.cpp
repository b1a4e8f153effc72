#include "base/InstanceLock.h"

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

bool CInstanceLock::RecordProgramFolder(const std::string& folder) {
    if (m_fd < 0 || ftruncate(m_fd, 0) != 0) {
        return false;
    }
    const std::string text = folder + "\n";
    return pwrite(m_fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

std::string CInstanceLock::RunningProgramFolder(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return {};
    }
    // A shared lock is refused only while a running copy holds its own.
    int rc;
    do {
        rc = flock(fd, LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    std::string folder;
    if (rc != 0 && errno == EWOULDBLOCK) {
        char buffer[4096];
        ssize_t n = pread(fd, buffer, sizeof buffer, 0);
        folder.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
        if (const auto end = folder.find('\n'); end != std::string::npos) {
            folder.resize(end);
        }
    }
    close(fd);
    return folder;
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
