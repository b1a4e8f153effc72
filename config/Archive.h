#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

// The error that ends a load or store. The first four causes are the
// archive's own; fileError carries the errno of a failed read or write.
class CArchiveException : public std::exception {
public:
    enum ECause {
        generic = 1,   // a string length in the 64-bit form does not fit in 31 bits
        readOnly = 2,  // a write on a loading archive
        endOfFile = 3, // a read needs more bytes than the file holds
        writeOnly = 4, // a read on a storing archive
        fileError = 5, // the operating system refused a read or write
    };

    explicit CArchiveException(int cause, int osError = 0);

    const char* what() const noexcept override { return m_text.c_str(); }

    int m_cause;
    int m_osError;

private:
    std::string m_text;
};

// A strictly sequential, buffered reader or writer of the configuration's
// value encodings over an open file descriptor. All integers are
// little-endian; strings are length-prefixed bytes (see WriteString).
// The archive never owns or closes the descriptor.
class CArchive {
public:
    enum EMode { store, load };
    static constexpr std::size_t bufferSize = 4096;

    CArchive(int fd, EMode mode);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // Does not flush: an archive abandoned after an error writes nothing more.
    ~CArchive() = default;

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }

    void WriteInt32(int32_t value);
    void WriteUInt32(uint32_t value);
    void WriteUInt16(uint16_t value);
    void WriteByte(uint8_t value);
    void WriteInt64(int64_t value);
    void WriteString(std::string_view text);
    void WriteStringList(const std::vector<std::string>& list);

    int32_t ReadInt32();
    uint32_t ReadUInt32();
    uint16_t ReadUInt16();
    uint8_t ReadByte();
    int64_t ReadInt64();
    // Accepts both the byte form and the 16-bit form (converted to UTF-8);
    // the result is cut at its first zero byte.
    std::string ReadString();
    // Replaces the list by exactly the stored strings; a count of 0 or less
    // leaves it empty.
    void ReadStringList(std::vector<std::string>& list);

    // Texts over their field's limit: loading cuts them and keeps them here,
    // storing writes them back whole while unchanged. None by default.
    void SetLongTexts(class CLongTexts* texts) { m_longTexts = texts; }
    class CLongTexts* LongTexts() const {
        return m_longTexts;
    }

    // True while the reader has bytes buffered that it has not consumed yet.
    bool BytesRemainInBuffer() const;

    // Storing: writes the buffered bytes to the file.
    void Flush();
    // Flushes when storing and detaches from the file.
    void Close();

private:
    void RequireStoring() const;
    void RequireLoading() const;
    void PutBytes(const uint8_t* data, std::size_t size);
    void GetBytes(uint8_t* data, std::size_t size);
    // Makes at least one unread byte available or raises end of file.
    void Fill();
    // Appends exactly count raw bytes to out, growing it only as the bytes
    // arrive so that a huge stored length cannot cause a huge allocation.
    void GetRaw(std::string& out, uint64_t count);

    int m_fd;
    EMode m_mode;
    std::array<uint8_t, bufferSize> m_buffer{};
    std::size_t m_pos = 0; // storing: bytes filled; loading: next unread byte
    std::size_t m_end = 0; // loading: bytes in the buffer
    class CLongTexts* m_longTexts = nullptr;
};
