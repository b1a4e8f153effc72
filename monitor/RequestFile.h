#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// A file the monitoring server answers with, open for reading. Only regular
// files are ever opened.
class CRequestFile {
public:
    CRequestFile() = default;
    CRequestFile(int fd, std::int64_t size, std::time_t modified)
        : m_fd(fd), m_size(size), m_modified(modified) {}
    ~CRequestFile() { Close(); }
    CRequestFile(CRequestFile&& other) noexcept { *this = std::move(other); }
    CRequestFile& operator=(CRequestFile&& other) noexcept;
    CRequestFile(const CRequestFile&) = delete;
    CRequestFile& operator=(const CRequestFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    std::int64_t Size() const { return m_size; }
    std::time_t Modified() const { return m_modified; }
    // Reads up to `size` bytes; fewer only at the end or on an error (then
    // 0 or less).
    long Read(char* buffer, long size);
    void Close();

private:
    int m_fd = -1;
    std::int64_t m_size = 0;
    std::time_t m_modified = 0;
};

// Opens `path` of a request under `home`. One leading "/" is dropped. A path
// naming "default.htm" gets "auth_first.htm" in its place while the caller is
// not authorised; an empty path or "/" means "default.htm" or
// "auth_first.htm". A folder is tried once more with "Default.htm" or
// "auth_first.htm" inside it. Paths that could leave the home directory (a
// ".." segment, a backslash, a NUL) open nothing.
CRequestFile OpenRequestFile(const std::string& home, std::string path, bool authorised);
