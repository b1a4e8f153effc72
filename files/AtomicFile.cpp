/*
 * Replaces files so that a target name only ever shows a whole file: bytes go to a unique
 * temporary in the same folder, are written, closed and renamed over the target, and a failed step
 * removes the temporary.
 */
#include "files/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace {

std::atomic<unsigned> g_tempCounter{0};

// ".<name>.<pid>.<n>.tmp" beside the target: hidden, so the sweeps and the
// file lists pass over it.
std::string TempPathFor(const std::string& path) {
    // E.g. "d/a.txt" gives "d/.a.txt.<pid>.0.tmp" on the first call; a bare name gets its
    // temporary in the working folder.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + "." + std::to_string(::getpid()) + "." +
           std::to_string(g_tempCounter.fetch_add(1)) + ".tmp";
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    // Short writes advance past what was taken; an interrupted call is retried, and any other
    // error fails.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const std::string& path, const void* bytes, std::size_t size) {
    if (path.empty() || path.back() == '/')
        return false;
    std::string temp;
    int fd = -1;
    // O_EXCL refuses an existing name, so a leftover temporary makes the loop try the next counter
    // value, up to 8 names; any other open error gives up at once.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = TempPathFor(path);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, static_cast<const char*>(bytes), size);
    // close runs even after a failed write so the descriptor is released, and its result counts
    // because write errors can surface there.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

bool ReplaceFileWithCopy(const std::string& from, const std::string& to) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(from, error)) {
        return false;
    }
    const std::string temporary = to + ".part";
    std::filesystem::copy_file(from, temporary, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error || std::rename(temporary.c_str(), to.c_str()) != 0) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}
