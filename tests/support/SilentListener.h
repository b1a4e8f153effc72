#pragma once

// A loopback listener that never accepts nor answers: the kernel completes
// connections into its backlog, so a client connects and then hears nothing,
// and a pending connection shows that someone tried.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class CSilentListener {
public:
    CSilentListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const bool bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        EXPECT_TRUE(bound) << "bind";
        const bool listening = bound && ::listen(m_fd, 4) == 0;
        EXPECT_TRUE(listening) << "listen";
        if (listening && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~CSilentListener() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CSilentListener(const CSilentListener&) = delete;
    CSilentListener& operator=(const CSilentListener&) = delete;

    // 0 when it could not listen.
    int Port() const { return m_port; }
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
    int m_port = 0;
};
