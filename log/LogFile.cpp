#include "log/LogFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates `path` and its missing parents; true when it exists as a folder afterwards.
bool MakeFolders(const std::string& path) {
    if (path.empty()) {
        return true;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    const auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) {
        return false;
    }
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string CLogFile::DailyFileName(const std::tm& date) {
    char name[32];
    std::snprintf(name, sizeof(name), "%04d%02d%02dlog.txt", date.tm_year + 1900, date.tm_mon + 1,
                  date.tm_mday);
    return name;
}

std::string CLogFile::DailyPath(const std::tm& date) const {
    if (m_folder.empty()) {
        return DailyFileName(date);
    }
    if (m_folder.back() == '/') {
        return m_folder + DailyFileName(date);
    }
    return m_folder + "/" + DailyFileName(date);
}

std::string CLogFile::FileForm(const std::string& line) {
    std::string out = line;
    for (char& c : out) {
        if (c == '|') {
            c = ' ';
        }
    }
    return out;
}

bool CLogFile::Append(const std::deque<std::string>& lines, const std::tm& date) const {
    // A missing log folder would otherwise lose every save until someone notices.
    if (!MakeFolders(m_folder)) {
        return false;
    }
    const std::string path = DailyPath(date);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return false;
    }
    std::string data;
    for (const auto& line : lines) {
        data += FileForm(line);
        data += "\r\n";
    }
    bool ok = WriteAll(fd, data);
    if (!ok) {
        // Remove the partial write, so the retry does not duplicate lines.
        // If even that fails nothing more can be done; the caller keeps every line.
        [[maybe_unused]] int rc = ftruncate(fd, st.st_size);
    }
    if (close(fd) != 0) {
        ok = false;
    }
    return ok;
}
