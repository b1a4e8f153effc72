#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Four-character codes as they sit in a file: the first character first.
constexpr uint32_t RiffCode(const char (&code)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

inline uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void WriteLe32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A RIFF file read by offset through a small window, so that walking the
// chunk headers of a movie list reads little more than the headers; the
// chunks themselves are copied with CRiffWriter::CopyFromFile.
class CRiffReader {
public:
    CRiffReader() = default;
    ~CRiffReader();
    CRiffReader(const CRiffReader&) = delete;
    CRiffReader& operator=(const CRiffReader&) = delete;

    bool Open(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    uint64_t Size() const { return m_size; }

    // A pointer to `length` bytes at `offset`, valid until the next call;
    // null when they lie (partly) beyond the end of the file or reading failed.
    const uint8_t* At(uint64_t offset, std::size_t length);
    bool ReadLe32At(uint64_t offset, uint32_t& value);
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
    uint64_t m_size = 0;
    std::vector<uint8_t> m_window;
    uint64_t m_windowStart = 0;
    std::size_t m_windowLength = 0;
};

// A RIFF file written front to back through a large buffer, with sizes
// patched in place once they are known.
class CRiffWriter {
public:
    CRiffWriter() = default;
    ~CRiffWriter();
    CRiffWriter(const CRiffWriter&) = delete;
    CRiffWriter& operator=(const CRiffWriter&) = delete;

    // Creates (or truncates) the file; false when it cannot be created.
    bool Create(const std::string& path);
    bool Write(const void* bytes, std::size_t length);
    bool WriteLe32(uint32_t value);
    bool WriteCode(const char (&code)[5]) { return WriteLe32(RiffCode(code)); }
    bool WriteZeros(std::size_t length);
    // Overwrites a 32-bit value already written.
    bool PatchLe32(uint64_t offset, uint32_t value);
    // Appends `length` bytes of another file from `offset`, copied in the
    // kernel where the file systems allow it, else in large blocks.
    bool CopyFromFile(int fd, uint64_t offset, uint64_t length);
    uint64_t Position() const { return m_position; }
    // Writes out what is buffered and closes; false when any write failed.
    bool Close();
    bool Failed() const { return m_failed; }

private:
    bool Flush();

    int m_fd = -1;
    std::vector<uint8_t> m_buffer;
    uint64_t m_position = 0;
    uint64_t m_flushed = 0;
    bool m_failed = false;
};
