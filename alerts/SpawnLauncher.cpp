/*
 * Starts a program with posix_spawn. For each child it detaches a reaper thread that waits for the
 * child, then removes its pid from a set that WaitReaped watches.
 */
#include "alerts/SpawnLauncher.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

CSpawnLauncher::CSpawnLauncher() : m_children(std::make_shared<SChildren>()) {}

bool CSpawnLauncher::Launch(const std::string& program, const std::vector<std::string>& args,
                            pid_t* pidOut) {
    if (program.empty())
        return false;
    std::vector<char*> argv;
    // These pointers point into program and args, which outlive the spawn call. argv ends with the
    // null entry the spawn functions require.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // Closes every descriptor from 3 upward in the child, leaving only standard input, output and
    // error.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The children are registered before the process exists, so the reaper
    // can never miss one.
    std::unique_lock<std::mutex> lock(m_children->mutex);
    pid_t pid = -1;
    // A name without a slash, such as "notify", is looked up in PATH. A name with one, such as
    // "./notify", is used as a path.
    const bool searchPath = program.find('/') == std::string::npos;
    const int error =
        searchPath ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ)
                   : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (error != 0)
        return false;
    m_children->running.insert(pid);
    lock.unlock();

    std::thread([children = m_children, pid] {
        int status = 0;
        // waitpid is retried only when a signal interrupts it. On any other failure the pid is
        // still erased, so WaitReaped for it returns.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard<std::mutex> guard(children->mutex);
        children->running.erase(pid);
        children->reaped.notify_all();
    }).detach();
    if (pidOut != nullptr)
        *pidOut = pid;
    return true;
}

void CSpawnLauncher::WaitReaped(pid_t pid) {
    std::unique_lock<std::mutex> lock(m_children->mutex);
    m_children->reaped.wait(lock, [&] { return m_children->running.count(pid) == 0; });
}
