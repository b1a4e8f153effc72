#pragma once

// What the e-mail and FTP alert tests share: camera settings that point at
// the test servers, a recorder that stands in for the video recorder, and a
// poster that lets a test wait for the workers.
#include "alerts/AlertClipRecorder.h"
#include "base/MessagePoster.h"
#include "config/AlertType.h"
#include "support/TempFolder.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// Counts the workers' posts; a test waits for the next one.
class CWaitingPoster : public CMessagePoster {
public:
    void Post(unsigned message, intptr_t, intptr_t) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(message);
        m_posted.notify_all();
    }
    // True when a post came that was not waited for yet.
    bool WaitForPost(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const bool arrived =
            m_posted.wait_for(lock, limit, [&] { return m_messages.size() > m_seen; });
        m_seen = m_messages.size();
        return arrived;
    }
    std::vector<unsigned> Messages() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::vector<unsigned> m_messages;
    std::size_t m_seen = 0;
};

// A recorder whose clips are files the test writes: each start makes one
// (or hands back the running one of that slot and kind).
class CFakeClipRecorder : public CAlertClipRecorder {
public:
    struct SStart {
        int slot;
        EVideoKind kind;
        EPostAction action;
        int seconds;
    };

    explicit CFakeClipRecorder(std::string folder) : m_folder(std::move(folder)) {}

    std::string StartAlertClip(int slot, EVideoKind kind, EPostAction action,
                               int seconds) override {
        m_starts.push_back({slot, kind, action, seconds});
        if (m_refuse)
            return {};
        if (m_running.empty()) {
            m_running = m_folder + "/" + std::to_string(slot + 1) + "-20110305-0907" +
                        std::to_string(10 + m_starts.size()) + VideoKindSuffix(kind) + ".avi";
            WriteWholeFile(m_running, TestBinary(150000 + m_starts.size()));
        }
        m_last = m_running;
        return m_running;
    }
    std::string LastVideoFile(int) const override { return m_last; }

    // The clip ends; returns its file.
    std::string End() {
        std::string file;
        file.swap(m_running);
        return file;
    }

    std::vector<SStart> m_starts;
    bool m_refuse = false;
    std::string m_last;

private:
    std::string m_folder;
    std::string m_running;
};

// Mail settings for the test SMTP server (started with --user
// cam@vigilo.test): the sender logs in with LOGIN.
inline void PointMailAt(CAlertType& alert, int port) {
    alert.m_mailServer = "127.0.0.1";
    alert.m_mailPort = port;
    alert.m_mailSender = "cam@vigilo.test";
    alert.m_mailPassword = "secret";
    alert.m_mailAuthType = 2;
    alert.m_mailRecipient = "Alice <alice@example.test>; bob@example.test";
    alert.m_mailMessage = "Motion at the door.";
}

// FTP settings for the test FTP server, writing as vigilo.
inline void PointFtpAt(CAlertType& alert, int port) {
    alert.m_ftpServer = "127.0.0.1";
    alert.m_ftpPort = port;
    alert.m_ftpUser = "vigilo";
    alert.m_ftpPassword = "secret";
}
