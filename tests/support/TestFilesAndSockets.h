/*
 * Gives tests whole-file reading and writing, a loopback TCP client, an unused port and a shell
 * command's output. Exchange chains ConnectTo, SendTestBytes and ReadUntilClosed, and reports its
 * failures through gtest's ADD_FAILURE, so the test continues but is marked failed.
 */
#pragma once

// Test helpers: small files, raw TCP clients on 127.0.0.1 and a free port
// (the temporary folder is the shared one).
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline void WriteTestFile(const std::string& path, const std::string& bytes) {
    // Missing parent folders are made first; opening the stream into a folder that does not exist
    // would fail and write nothing.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadTestFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A connected client socket to 127.0.0.1:port; -1 when the connect failed.
inline int ConnectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A refused connect, as when nothing listens yet, closes the socket and gives -1, so callers
    // can poll this until a server is up.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool SendTestBytes(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes writing to a closed peer fail with an error instead of raising
        // SIGPIPE, which would end the test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        // Partial sends continue from where they stopped: 10000 bytes sent as 8192 then 1808 end
        // with sent equal to the size.
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Everything the peer sends until it closes, or until `patience` passes.
inline std::string ReadUntilClosed(int fd,
                                   std::chrono::milliseconds patience = std::chrono::seconds(20)) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    char buffer[8192];
    for (;;) {
        // Time left is recomputed each pass, so patience bounds the whole read, not each wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ADD_FAILURE() << "the server did not close the connection in time";
            break;
        }
        pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

// Sends one request and returns the whole answer.
inline std::string Exchange(int port, const std::string& request) {
    const int fd = ConnectTo(port);
    if (fd < 0) {
        ADD_FAILURE() << "cannot connect to port " << port;
        return "";
    }
    SendTestBytes(fd, request);
    std::string answer = ReadUntilClosed(fd);
    ::close(fd);
    return answer;
}

// A port nobody listens on at the moment.
inline int FreeTestPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Runs a shell command and returns its standard output.
inline std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    size_t n;
    // Only standard output is captured, so callers append 2>&1 to see errors.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    ::pclose(pipe);
    return out;
}
