/*
 * Reads and writes RIFF files through a file descriptor with few system calls. The reader serves
 * small reads from one window, refilled by pread at the asked offset. The writer gathers bytes in
 * a buffer of up to 1 MiB and counts each byte in m_position at once. m_flushed is the file offset
 * where the buffer begins, and PatchLe32 uses it to tell a buffered value from one on disk. Once
 * m_failed is set it stays set.
 */
#include "media/RiffFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBlockBytes = 1 << 20;
// Reads of chunk headers fetch this much, enough for a few small chunks.
constexpr std::size_t kWindowBytes = 512;

} // namespace

CRiffReader::~CRiffReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CRiffReader::Open(const std::string& path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_size = static_cast<uint64_t>(info.st_size);
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

const uint8_t* CRiffReader::At(uint64_t offset, std::size_t length) {
    // Comparing length with m_size - offset, rather than offset + length with m_size, keeps the
    // sum from overflowing.
    if (m_fd < 0 || offset > m_size || length > m_size - offset)
        return nullptr;
    if (offset >= m_windowStart && offset + length <= m_windowStart + m_windowLength)
        return m_window.data() + (offset - m_windowStart);
    // A miss refills from offset: at least 512 bytes, but never past the end. At(100, 8) on a
    // 300-byte file reads 200 bytes, so a following At(120, 4) is served from the window.
    const std::size_t want = static_cast<std::size_t>(
        std::min<uint64_t>(std::max(length, kWindowBytes), m_size - offset));
    if (m_window.size() < want)
        m_window.resize(want);
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n =
            ::pread(m_fd, m_window.data() + got, want - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    m_windowStart = offset;
    m_windowLength = got;
    // A short read still moves the window; the pointer is returned only when the bytes read cover
    // the asked length.
    return got >= length ? m_window.data() : nullptr;
}

bool CRiffReader::ReadLe32At(uint64_t offset, uint32_t& value) {
    const uint8_t* p = At(offset, 4);
    if (p == nullptr)
        return false;
    value = ReadLe32(p);
    return true;
}

CRiffWriter::~CRiffWriter() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CRiffWriter::Create(const std::string& path) {
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    m_buffer.reserve(kBlockBytes);
    return m_fd >= 0;
}

bool CRiffWriter::Flush() {
    std::size_t done = 0;
    while (!m_failed && done < m_buffer.size()) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            m_failed = true;
        else
            done += static_cast<std::size_t>(n);
    }
    m_flushed += m_buffer.size();
    m_buffer.clear();
    return !m_failed;
}

bool CRiffWriter::Write(const void* bytes, std::size_t length) {
    if (m_fd < 0 || m_failed)
        return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    // The position counts the bytes as soon as they enter the buffer, before they reach the disk.
    m_position += length;
    while (length > 0) {
        // A full buffer is flushed before more is taken, so it never grows beyond 1 MiB and each
        // such flush passes one whole block to write.
        if (m_buffer.size() == kBlockBytes && !Flush())
            return false;
        const std::size_t take = std::min(length, kBlockBytes - m_buffer.size());
        m_buffer.insert(m_buffer.end(), p, p + take);
        p += take;
        length -= take;
    }
    return true;
}

bool CRiffWriter::WriteLe32(uint32_t value) {
    uint8_t bytes[4];
    ::WriteLe32(bytes, value);
    return Write(bytes, 4);
}

bool CRiffWriter::WriteZeros(std::size_t length) {
    static const uint8_t kZeros[4096] = {};
    while (length > 0) {
        const std::size_t take = std::min(length, sizeof kZeros);
        if (!Write(kZeros, take))
            return false;
        length -= take;
    }
    return true;
}

bool CRiffWriter::PatchLe32(uint64_t offset, uint32_t value) {
    if (m_fd < 0 || m_failed || offset + 4 > m_position)
        return false;
    // Bytes at or after m_flushed are still in the buffer and are changed there. A value that
    // starts on disk but ends in the buffer forces a flush first, so one pwrite covers all four
    // bytes.
    if (offset >= m_flushed) {
        ::WriteLe32(m_buffer.data() + (offset - m_flushed), value);
        return true;
    }
    if (offset + 4 > m_flushed && !Flush())
        return false;
    uint8_t bytes[4];
    ::WriteLe32(bytes, value);
    if (::pwrite(m_fd, bytes, 4, static_cast<off_t>(offset)) != 4)
        m_failed = true;
    return !m_failed;
}

bool CRiffWriter::CopyFromFile(int fd, uint64_t offset, uint64_t length) {
    // Buffered bytes go out first so the copied range lands after them in the file.
    if (m_fd < 0 || m_failed || !Flush())
        return false;
    auto from = static_cast<off_t>(offset);
    uint64_t left = length;
    while (left > 0) {
        const ssize_t n = ::copy_file_range(fd, &from, m_fd, nullptr, left, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // not across these file systems, or the source ended
        left -= static_cast<uint64_t>(n);
    }
    // Whatever the kernel did not copy is read from the current source offset and written through
    // the buffer, one block at a time.
    std::vector<uint8_t> block;
    while (left > 0) {
        if (block.empty())
            block.resize(static_cast<std::size_t>(std::min<uint64_t>(left, kBlockBytes)));
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(left, block.size()));
        const ssize_t n = ::pread(fd, block.data(), want, from);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            break;
        }
        from += n;
        left -= static_cast<uint64_t>(n);
        m_buffer.assign(block.data(), block.data() + n);
        if (!Flush())
            break;
    }
    // Position and m_flushed both jump by the whole length, since the buffer is empty after the
    // copy.
    m_position += length;
    m_flushed = m_position;
    return !m_failed;
}

bool CRiffWriter::Close() {
    if (m_fd < 0)
        return false;
    Flush();
    if (::close(m_fd) != 0)
        m_failed = true;
    m_fd = -1;
    return !m_failed;
}
