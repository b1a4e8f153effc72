#pragma once

// A temporary folder for what the protocol peers receive, and the file and
// byte helpers the transfer tests check it with.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A folder under the system's temporary folder, removed with its contents.
class CTempFolder {
public:
    explicit CTempFolder(const std::string& tag = "net") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("vigilo-" + tag + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
        else
            ADD_FAILURE() << "cannot make a temporary folder";
    }
    ~CTempFolder() {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Bytes that exercise a binary transfer: every byte value, line breaks and
// lines that begin with a period.
inline std::string TestBinary(std::size_t size) {
    std::string bytes;
    bytes.reserve(size);
    std::uint32_t state = 12345;
    while (bytes.size() < size) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 16);
        if (bytes.size() % 97 == 0)
            bytes += "\r\n.\n\r";
    }
    bytes.resize(size);
    return bytes;
}
