#pragma once

// The mail and file-transfer servers the tests talk to: aiosmtpd and
// pyftpdlib (tests/net/*.py) on 127.0.0.1, each with its own folder.
#include "support/ScriptServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The script on a free port; a script that does not start fails the test
// with what it wrote to errorLog.
inline std::unique_ptr<CScriptServer> StartPeer(const std::string& script,
                                                std::vector<std::string> arguments,
                                                const std::string& errorLog) {
    auto peer = std::make_unique<CScriptServer>(script, std::move(arguments), errorLog);
    if (!peer->Start())
        ADD_FAILURE() << script << " did not start:\n" << ReadWholeFile(errorLog);
    return peer;
}

// aiosmtpd (tests/net/smtp_server.py). Each message arrives as msg-N.json:
// the envelope and the message as Python's email package reads it.
class CSmtpPeer {
public:
    using Json = nlohmann::json;

    explicit CSmtpPeer(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), {"--out", m_folder.Path()});
        m_peer = StartPeer("net/smtp_server.py", std::move(arguments), m_folder / "stderr.txt");
    }

    int Port() const { return m_peer->Port(); }

    // Message `number` (from 1), or null when it has not arrived.
    Json Message(int number) const {
        const std::string text =
            ReadWholeFile(m_folder / ("msg-" + std::to_string(number) + ".json"));
        return text.empty() ? Json() : Json::parse(text);
    }
    std::string RawMessage(int number) const {
        return ReadWholeFile(m_folder / ("msg-" + std::to_string(number) + ".eml"));
    }

    // What the client sent on a connection, once the server has read
    // `until` (the client's last words); bounded, for a broken client.
    std::string Transcript(int session, const std::string& until = "QUIT\r\n") const {
        const std::string path = m_folder / ("session-" + std::to_string(session) + ".txt");
        std::string text;
        for (int i = 0; i < 2000; ++i) {
            text = ReadWholeFile(path);
            if (text.find(until) != std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return text;
    }

private:
    CTempFolder m_folder;
    std::unique_ptr<CScriptServer> m_peer;
};

// pyftpdlib (tests/net/ftp_server.py) serving its own folder: user "vigilo"
// may write there, "reader" may only read.
class CFtpPeer {
public:
    explicit CFtpPeer(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), {"--root", m_root.Path()});
        m_peer = StartPeer("net/ftp_server.py", std::move(arguments), m_logs / "stderr.txt");
    }
    int Port() const { return m_peer->Port(); }
    std::string Root(const std::string& name) const { return m_root / name; }

private:
    CTempFolder m_root;
    CTempFolder m_logs;
    std::unique_ptr<CScriptServer> m_peer;
};
