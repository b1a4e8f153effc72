#pragma once

#include <string>
#include <sys/types.h>

// Keeps a second copy of Vigilo from running for the same user: an advisory lock
// (flock) on a lock file in the user's runtime folder. The lock goes with the
// process, so a crashed copy never blocks the next start.
class CInstanceLock {
public:
    enum class EResult {
        Acquired,      // this process is the one copy
        HeldElsewhere, // another process holds the lock
        Failed,        // the lock file could not be opened (the caller decides)
    };

    // The lock file at `path`; DefaultPath() for the program.
    explicit CInstanceLock(std::string path);
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    EResult Acquire();
    bool TryAcquire() { return Acquire() == EResult::Acquired; }
    void Release();
    bool Held() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    // "<runtimeDir>/vigilo.lock" when runtimeDir is an absolute path, else
    // "/tmp/vigilo-<uid>.lock".
    static std::string LockPath(const std::string& runtimeDir, uid_t uid);
    // LockPath() for $XDG_RUNTIME_DIR and this user.
    static std::string DefaultPath();
    // Records the program folder this copy runs on, so that tools can tell
    // that their file belongs to a running Vigilo. Only while Held().
    bool RecordProgramFolder(const std::string& folder);
    // The program folder recorded by the copy of Vigilo that holds the lock
    // file at `path`; "" when no copy holds it.
    static std::string RunningProgramFolder(const std::string& path);

    // The text shown when another copy runs.
    static std::string AnotherInstanceText(const std::string& appName);

private:
    std::string m_path;
    int m_fd = -1;
};
