#pragma once

#include "alerts/ProcessLauncher.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

// posix_spawn, no shell: the arguments reach the program exactly as given.
// The child gets no descriptor of ours but standard input, output and error,
// default signal handling and an empty signal mask. It is not waited for:
// a small reaper thread per child collects its exit status, so no zombie
// stays behind.
class CSpawnLauncher : public CProcessLauncher {
public:
    CSpawnLauncher();
    bool Launch(const std::string& program, const std::vector<std::string>& args,
                pid_t* pid = nullptr) override;

    // Blocks until the child `pid` has ended and been collected.
    void WaitReaped(pid_t pid);

private:
    // Shared with the reaper threads, which may outlive the launcher.
    struct SChildren {
        std::mutex mutex;
        std::condition_variable reaped;
        std::set<pid_t> running;
    };
    std::shared_ptr<SChildren> m_children;
};
