/*
 * Opens the file a request path names under the home directory, handing its descriptor, size and
 * change time to a CRequestFile. Paths with a backslash, NUL or ".." segment are refused, the
 * login page replaces the default page when not authorised, and a folder or denied name falls back
 * to a page inside it.
 */
#include "monitor/RequestFile.h"

#include "base/PathJoin.h"

#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CRequestFile& CRequestFile::operator=(CRequestFile&& other) noexcept {
    if (this != &other) {
        // The old descriptor is closed before taking the other's, and the other is left at -1 so
        // only one object closes it.
        Close();
        m_fd = other.m_fd;
        m_size = other.m_size;
        m_modified = other.m_modified;
        other.m_fd = -1;
    }
    return *this;
}

long CRequestFile::Read(char* buffer, long size) {
    long total = 0;
    while (total < size) {
        const ssize_t n = ::read(m_fd, buffer + total, static_cast<size_t>(size - total));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // On end of file or an error the bytes already read are returned: 60 read then 0 gives 60;
        // only a first read's 0 or -1 comes back as is.
        if (n <= 0) {
            return total > 0 ? total : static_cast<long>(n);
        }
        total += n;
    }
    return total;
}

void CRequestFile::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

namespace {

bool LeavesHome(std::string_view path) {
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) {
        return true;
    }
    std::size_t start = 0;
    // The <= also checks the part after a last slash; "a/../b" is refused, "a..b" is not.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (path.substr(start, end - start) == "..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

enum class EOpen { Opened, Folder, Denied, Failed };

// O_NONBLOCK so that a FIFO put in the folder cannot hold the thread (reads
// of regular files do not heed it); only regular files are kept.
EOpen OpenRegular(const std::string& full, CRequestFile& file) {
    const int fd = ::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return errno == EACCES ? EOpen::Denied : EOpen::Failed;
    }
    struct stat info {};
    // A failed fstat leaves info zeroed, so it counts as Failed, not Folder.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        return folder ? EOpen::Folder : EOpen::Failed;
    }
    file = CRequestFile(fd, info.st_size, info.st_mtime);
    return EOpen::Opened;
}

} // namespace

CRequestFile OpenRequestFile(const std::string& home, std::string path, bool authorised) {
    CRequestFile file;
    if (LeavesHome(path)) {
        return file;
    }
    if (!path.empty() && path.front() == '/') {
        path.erase(0, 1);
    }
    const std::size_t page = path.find("default.htm");
    // Unauthorised, "cams/default.htm" becomes "cams/auth_first.htm"; an empty path, or "//" left
    // as "/", gets one of the two pages.
    if (page != std::string::npos && !authorised) {
        path.replace(page, std::string_view("default.htm").size(), "auth_first.htm");
    } else if (path.empty() || path == "/") {
        path = authorised ? "default.htm" : "auth_first.htm";
    }
    std::string full = JoinPath(home, path);
    const EOpen result = OpenRegular(full, file);
    if (result == EOpen::Folder || result == EOpen::Denied) {
        full = JoinPath(full, authorised ? "Default.htm" : "auth_first.htm");
        OpenRegular(full, file);
    }
    return file;
}
