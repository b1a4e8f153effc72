#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "config/Archive.h"

// Hand-built expected bytes, written independently of CArchive.
class CBytes {
public:
    CBytes& Raw(std::string_view bytes) {
        m_data.append(bytes);
        return *this;
    }
    CBytes& Byte(uint8_t b) {
        m_data.push_back(static_cast<char>(b));
        return *this;
    }
    CBytes& U16(uint16_t v) { return Byte(v & 0xFF).Byte(v >> 8); }
    CBytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    CBytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    CBytes& I32s(std::initializer_list<int32_t> values) {
        for (int32_t v : values) {
            I32(v);
        }
        return *this;
    }
    CBytes& I32Repeat(int32_t v, int count) {
        for (int i = 0; i < count; ++i) {
            I32(v);
        }
        return *this;
    }
    CBytes& I64(int64_t v) {
        return U32(static_cast<uint32_t>(v))
            .U32(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
    }
    // Only the one-byte length form; longer strings are built by hand.
    CBytes& Str(std::string_view s) {
        if (s.size() >= 255) {
            throw std::logic_error("CBytes::Str: use Raw for long strings");
        }
        return Byte(static_cast<uint8_t>(s.size())).Raw(s);
    }
    CBytes& Strs(std::initializer_list<std::string_view> list) {
        for (std::string_view s : list) {
            Str(s);
        }
        return *this;
    }
    CBytes& List(std::initializer_list<std::string_view> list) {
        I32(static_cast<int32_t>(list.size()));
        return Strs(list);
    }
    // Appends values numbered from n on, one per kind letter: 'i' the int32
    // n, 's' the string "s<n>", 'L' a list holding the one string "s<n>".
    CBytes& Numbered(std::string_view kinds, int& n) {
        for (char kind : kinds) {
            std::string text = "s" + std::to_string(n);
            switch (kind) {
            case 'i':
                I32(n);
                break;
            case 's':
                Str(text);
                break;
            case 'L':
                I32(1).Str(text);
                break;
            default:
                throw std::logic_error("CBytes::Numbered: unknown kind");
            }
            ++n;
        }
        return *this;
    }
    const std::string& Data() const { return m_data; }

private:
    std::string m_data;
};

// An anonymous in-memory file for archive round trips.
class CMemFile {
public:
    CMemFile() : m_fd(::memfd_create("vigilo-test", MFD_CLOEXEC)) {
        if (m_fd < 0) {
            throw std::runtime_error("memfd_create failed");
        }
    }
    explicit CMemFile(std::string_view content) : CMemFile() {
        if (::write(m_fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
            throw std::runtime_error("write failed");
        }
        ::lseek(m_fd, 0, SEEK_SET);
    }
    ~CMemFile() { ::close(m_fd); }
    CMemFile(const CMemFile&) = delete;
    CMemFile& operator=(const CMemFile&) = delete;

    int Fd() const { return m_fd; }
    std::string Content() const {
        std::string out;
        char buf[8192];
        off_t offset = 0;
        ssize_t n;
        while ((n = ::pread(m_fd, buf, sizeof buf, offset)) > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            offset += n;
        }
        return out;
    }

private:
    int m_fd;
};

// The bytes a storing archive produces for what write() puts into it.
inline std::string StoredBytes(const std::function<void(CArchive&)>& write) {
    CMemFile file;
    CArchive archive(file.Fd(), CArchive::store);
    write(archive);
    archive.Close();
    return file.Content();
}

// Runs read() on a loading archive over bytes; returns whether every byte
// was consumed.
inline bool LoadBytes(std::string_view bytes, const std::function<void(CArchive&)>& read) {
    CMemFile file(bytes);
    CArchive archive(file.Fd(), CArchive::load);
    read(archive);
    bool consumed = !archive.BytesRemainInBuffer();
    archive.Close();
    return consumed;
}

// A record's stored bytes.
template <class T> std::string RecordBytes(T record) {
    return StoredBytes([&](CArchive& ar) { record.Serialize(ar); });
}

// A record loaded from bytes; fails the caller's expectations through the
// thrown archive exception if the bytes are short.
template <class T> T LoadRecord(std::string_view bytes, T record = T()) {
    LoadBytes(bytes, [&](CArchive& ar) { record.Serialize(ar); });
    return record;
}

inline std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) {
            out += ' ';
        }
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}
