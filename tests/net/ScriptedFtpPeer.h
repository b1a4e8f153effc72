#pragma once

// A scripted FTP server on 127.0.0.1 for the replies no real server gives
// on demand (a two-line greeting, 332 to PASS, 425 to STOR). It serves one
// connection. Each command's verb takes the next reply of its queue (the
// last one repeats); verbs without a queue get the usual success. After a 1xx
// reply to STOR it opens the data connection (to the PORT address, or on its
// passive listener), reads it to the end and answers "226".
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CScriptedFtpPeer {
public:
    using Script = std::map<std::string, std::vector<std::string>>;

    // activeConnects false plays a server that says 150 but never reaches
    // the client's data port.
    explicit CScriptedFtpPeer(std::string greeting, Script script = {}, bool activeConnects = true)
        : m_greeting(std::move(greeting)), m_script(std::move(script)),
          m_activeConnects(activeConnects) {
        m_listen = Listen(m_port);
        if (m_listen < 0 || ::pipe(m_stop) != 0)
            ADD_FAILURE() << "cannot start the scripted FTP peer";
        m_thread = std::thread([this] { Run(); });
    }

    ~CScriptedFtpPeer() {
        [[maybe_unused]] const ssize_t n = ::write(m_stop[1], "x", 1);
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : {m_listen, m_passive, m_stop[0], m_stop[1]}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    CScriptedFtpPeer(const CScriptedFtpPeer&) = delete;
    CScriptedFtpPeer& operator=(const CScriptedFtpPeer&) = delete;

    int Port() const { return m_port; }

    // The command lines received, once the client has closed the connection.
    std::vector<std::string> Commands() {
        if (m_thread.joinable())
            m_thread.join();
        return m_commands;
    }
    // The bytes of every data connection, in order (after Commands()).
    const std::string& Data() const { return m_data; }

private:
    static int Listen(int& port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return -1;
        port = ntohs(address.sin_port);
        return fd;
    }

    // Readable fd, or false once stopping or after 20 s (a broken client).
    bool WaitReadable(int fd) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        return ::poll(fds, 2, 20000) > 0 && fds[1].revents == 0;
    }

    void Send(int fd, const std::string& text) {
        [[maybe_unused]] const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    }

    std::string NextReply(const std::string& verb) {
        static const std::map<std::string, std::string> usual = {
            {"USER", "331 Password required."},
            {"PASS", "230 Logged in."},
            {"TYPE", "200 Type set to I."},
            {"PORT", "200 PORT command successful."},
            {"EPRT", "200 EPRT ok."},
            {"PASV", "227"},
            {"EPSV", "229"},
            {"STOR", "150 Opening data connection."},
            {"ABOR", "226 Abort successful."},
            {"QUIT", "221 Goodbye."},
            {"STOR-END", "226 Transfer complete."}};
        auto queue = m_script.find(verb);
        if (queue != m_script.end() && !queue->second.empty()) {
            std::string reply = queue->second.front();
            if (queue->second.size() > 1)
                queue->second.erase(queue->second.begin());
            return reply;
        }
        const auto found = usual.find(verb);
        return found != usual.end() ? found->second : "502 Not implemented.";
    }

    void Run() {
        if (!WaitReadable(m_listen))
            return;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        Send(fd, m_greeting);
        std::string inbox;
        char buffer[4096];
        while (WaitReadable(fd)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            inbox.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = inbox.find("\r\n")) != std::string::npos;) {
                const std::string line = inbox.substr(0, end);
                inbox.erase(0, end + 2);
                m_commands.push_back(line);
                Answer(fd, line);
            }
        }
        ::close(fd);
    }

    void Answer(int fd, const std::string& line) {
        const std::string verb = line.substr(0, line.find(' '));
        std::string reply = NextReply(verb);
        if (verb == "PORT") {
            unsigned h[4] = {};
            unsigned p[2] = {};
            if (std::sscanf(line.c_str(), "PORT %u,%u,%u,%u,%u,%u", &h[0], &h[1], &h[2], &h[3],
                            &p[0], &p[1]) == 6)
                m_activePort = static_cast<int>(p[0] * 256 + p[1]);
        } else if ((verb == "PASV" && reply == "227") || (verb == "EPSV" && reply == "229")) {
            int port = 0;
            m_passive = Listen(port);
            // The advertised address is not the server's, as behind NAT.
            reply = verb == "PASV"
                        ? "227 Entering Passive Mode (127,0,0,2," + std::to_string(port / 256) +
                              "," + std::to_string(port % 256) + ")."
                        : "229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|).";
            m_activePort = 0;
        }
        Send(fd, reply + "\r\n");
        if (verb == "STOR" && reply[0] == '1')
            Receive(fd);
    }

    void Receive(int control) {
        int data = -1;
        if (m_passive >= 0) {
            if (WaitReadable(m_passive))
                data = ::accept4(m_passive, nullptr, nullptr, SOCK_CLOEXEC);
            ::close(m_passive);
            m_passive = -1;
        } else if (m_activePort > 0 && m_activeConnects) {
            data = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(m_activePort));
            if (::connect(data, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(data);
                data = -1;
            }
        }
        if (data < 0)
            return; // the client has to find out by itself
        char buffer[4096];
        ssize_t n = 0;
        while (WaitReadable(data) && (n = ::recv(data, buffer, sizeof buffer, 0)) > 0)
            m_data.append(buffer, static_cast<std::size_t>(n));
        ::close(data);
        Send(control, NextReply("STOR-END") + "\r\n");
    }

    std::string m_greeting;
    Script m_script;
    bool m_activeConnects;
    int m_listen = -1;
    int m_passive = -1;
    int m_port = 0;
    int m_activePort = 0;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
    std::vector<std::string> m_commands;
    std::string m_data;
};
