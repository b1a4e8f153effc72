#include "monitor/KeyFile.h"

#include "base/PathJoin.h"
#include "config/RemoteMonitorData.h"
#include "net/SecureRandom.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

SKeyFileResult CreateKeyFile(const std::string& programFolder, CRemoteMonitorData& settings) {
    const std::string path = JoinPath(programFolder, "vigilo.key");
    SKeyFileResult result;
    result.message = "Failed to open ,create or write the new security key file:" + path;

    std::array<uint8_t, CRemoteMonitorData::keySize> key{};
    if (!SecureRandomBytes(key.data(), key.size())) {
        return result;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return result;
    }
    // An older file keeps its mode on truncation; the key is a secret.
    ::fchmod(fd, 0600);
    // The key bytes go out as they are: every byte value, zero and line feed
    // included, so the file carries the whole key.
    const bool written = WriteAll(fd, "Vigilo-", 7) && WriteAll(fd, key.data(), key.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        std::remove(path.c_str());
        return result;
    }
    settings.m_keyEnabled = 1;
    settings.m_key = key;
    result.ok = true;
    result.message = "Create the security key file:" + path +
                     " successfully.Copy this file to your remote client computer.Your remote "
                     "client need it.";
    return result;
}
