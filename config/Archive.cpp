#include "config/Archive.h"

#include "base/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

const char* CauseText(int cause) {
    switch (cause) {
    case CArchiveException::generic:
        return "malformed archive value";
    case CArchiveException::readOnly:
        return "write attempted on a loading archive";
    case CArchiveException::endOfFile:
        return "unexpected end of file";
    case CArchiveException::writeOnly:
        return "read attempted on a storing archive";
    case CArchiveException::fileError:
        return "file error";
    }
    return "archive error";
}

} // namespace

CArchiveException::CArchiveException(int cause, int osError)
    : m_cause(cause), m_osError(osError), m_text(CauseText(cause)) {
    if (osError != 0) {
        m_text += ": ";
        m_text += std::strerror(osError);
    }
}

CArchive::CArchive(int fd, EMode mode) : m_fd(fd), m_mode(mode) {}

void CArchive::RequireStoring() const {
    if (!IsStoring()) {
        throw CArchiveException(CArchiveException::readOnly);
    }
}

void CArchive::RequireLoading() const {
    if (!IsLoading()) {
        throw CArchiveException(CArchiveException::writeOnly);
    }
}

void CArchive::PutBytes(const uint8_t* data, std::size_t size) {
    RequireStoring();
    while (size > 0) {
        if (m_pos == m_buffer.size()) {
            Flush();
        }
        std::size_t chunk = std::min(size, m_buffer.size() - m_pos);
        std::memcpy(m_buffer.data() + m_pos, data, chunk);
        m_pos += chunk;
        data += chunk;
        size -= chunk;
    }
}

void CArchive::Flush() {
    if (!IsStoring()) {
        return;
    }
    std::size_t done = 0;
    while (done < m_pos) {
        ssize_t n = ::write(m_fd, m_buffer.data() + done, m_pos - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw CArchiveException(CArchiveException::fileError, errno);
        }
        done += static_cast<std::size_t>(n);
    }
    m_pos = 0;
}

void CArchive::Close() {
    Flush();
    m_fd = -1;
}

void CArchive::Fill() {
    if (m_pos < m_end) {
        return;
    }
    for (;;) {
        ssize_t n = ::read(m_fd, m_buffer.data(), m_buffer.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw CArchiveException(CArchiveException::fileError, errno);
        }
        if (n == 0) {
            throw CArchiveException(CArchiveException::endOfFile);
        }
        m_pos = 0;
        m_end = static_cast<std::size_t>(n);
        return;
    }
}

void CArchive::GetBytes(uint8_t* data, std::size_t size) {
    RequireLoading();
    while (size > 0) {
        Fill();
        std::size_t chunk = std::min(size, m_end - m_pos);
        std::memcpy(data, m_buffer.data() + m_pos, chunk);
        m_pos += chunk;
        data += chunk;
        size -= chunk;
    }
}

void CArchive::GetRaw(std::string& out, uint64_t count) {
    while (count > 0) {
        Fill();
        std::size_t chunk = static_cast<std::size_t>(std::min<uint64_t>(count, m_end - m_pos));
        out.append(reinterpret_cast<const char*>(m_buffer.data() + m_pos), chunk);
        m_pos += chunk;
        count -= chunk;
    }
}

bool CArchive::BytesRemainInBuffer() const {
    return IsLoading() && m_pos < m_end;
}

void CArchive::WriteUInt32(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    PutBytes(bytes, sizeof bytes);
}

void CArchive::WriteInt32(int32_t value) {
    WriteUInt32(static_cast<uint32_t>(value));
}

void CArchive::WriteUInt16(uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    PutBytes(bytes, sizeof bytes);
}

void CArchive::WriteByte(uint8_t value) {
    PutBytes(&value, 1);
}

void CArchive::WriteInt64(int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    WriteUInt32(static_cast<uint32_t>(bits));
    WriteUInt32(static_cast<uint32_t>(bits >> 32));
}

void CArchive::WriteString(std::string_view text) {
    RequireStoring();
    const uint64_t n = text.size();
    if (n < 0xFF) {
        WriteByte(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteByte(0xFF);
        WriteUInt16(static_cast<uint16_t>(n));
    } else if (n < 0xFFFFFFFF) {
        WriteByte(0xFF);
        WriteUInt16(0xFFFF);
        WriteUInt32(static_cast<uint32_t>(n));
    } else {
        throw CArchiveException(CArchiveException::generic);
    }
    PutBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void CArchive::WriteStringList(const std::vector<std::string>& list) {
    WriteInt32(static_cast<int32_t>(list.size()));
    for (const std::string& s : list) {
        WriteString(s);
    }
}

uint32_t CArchive::ReadUInt32() {
    uint8_t b[4];
    GetBytes(b, sizeof b);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

int32_t CArchive::ReadInt32() {
    return static_cast<int32_t>(ReadUInt32());
}

uint16_t CArchive::ReadUInt16() {
    uint8_t b[2];
    GetBytes(b, sizeof b);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint8_t CArchive::ReadByte() {
    uint8_t b;
    GetBytes(&b, 1);
    return b;
}

int64_t CArchive::ReadInt64() {
    uint64_t low = ReadUInt32();
    uint64_t high = ReadUInt32();
    return static_cast<int64_t>(low | high << 32);
}

std::string CArchive::ReadString() {
    RequireLoading();
    bool wide = false;
    uint64_t length = 0;
    uint8_t b = ReadByte();
    if (b < 0xFF) {
        length = b;
    } else {
        uint16_t w = ReadUInt16();
        bool haveLength = false;
        if (w == 0xFFFE) {
            // The 16-bit form repeats the whole prefix after its marker.
            wide = true;
            b = ReadByte();
            if (b < 0xFF) {
                length = b;
                haveLength = true;
            } else {
                w = ReadUInt16();
            }
        }
        if (!haveLength) {
            if (w < 0xFFFF) {
                length = w;
            } else {
                uint32_t d = ReadUInt32();
                if (d < 0xFFFFFFFF) {
                    length = d;
                } else {
                    uint64_t q = static_cast<uint64_t>(ReadInt64());
                    if (q >> 31 != 0) {
                        throw CArchiveException(CArchiveException::generic);
                    }
                    length = q;
                }
            }
        }
    }

    std::string raw;
    GetRaw(raw, wide ? length * 2 : length);
    if (wide) {
        return Utf16LeToUtf8(raw);
    }
    std::size_t zero = raw.find('\0');
    if (zero != std::string::npos) {
        raw.resize(zero);
    }
    return raw;
}

void CArchive::ReadStringList(std::vector<std::string>& list) {
    list.clear();
    int32_t count = ReadInt32();
    // No reserve(count): the count is untrusted, and every string takes at
    // least one byte, so a false count ends at end of file instead.
    for (int32_t i = 0; i < count; ++i) {
        list.push_back(ReadString());
    }
}
