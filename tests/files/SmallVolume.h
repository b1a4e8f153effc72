#pragma once

// A real full disk for a test: a small tmpfs mounted over one folder, seen
// only by a child process (a private mount namespace), so nothing outside
// the test ever notices it.
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The child's exit code when this machine lets no tmpfs be mounted.
constexpr int kNoSmallVolume = 77;

namespace small_volume_detail {

inline bool WriteText(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// Root may mount in a mount namespace of its own; anyone else first needs a
// user namespace in which they are root.
inline bool PrivateMounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        WriteText("/proc/self/setgroups", "deny");
        if (!WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    // Nothing mounted here may show in the test's own namespace.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

} // namespace small_volume_detail

// Fills the volume of `folder` with one file until no byte more fits, less
// `leaveBytes` (rounded to the volume's pages).
inline void FillVolume(const std::string& folder, std::size_t leaveBytes = 0) {
    const std::string filler = folder + "/.filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    const std::vector<char> block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    if (leaveBytes > 0) {
        const off_t size = ::lseek(fd, 0, SEEK_END);
        [[maybe_unused]] int rc = ::ftruncate(
            fd, size > static_cast<off_t>(leaveBytes) ? size - static_cast<off_t>(leaveBytes) : 0);
    }
    ::close(fd);
}

// Runs `body` in a child process in which `folder` (which must exist) is an
// empty tmpfs of `kib` KiB; returns the child's exit code: body's result,
// kNoSmallVolume when no tmpfs could be mounted, 128 + signal when it died.
inline int RunOnSmallVolume(const std::string& folder, int kib, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (!small_volume_detail::PrivateMounts() ||
            ::mount("vigilo-test", folder.c_str(), "tmpfs", 0,
                    ("size=" + std::to_string(kib) + "k").c_str()) != 0)
            ::_exit(kNoSmallVolume);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
