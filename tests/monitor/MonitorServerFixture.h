/*
 * Builds a monitoring server over a temporary home holding three HTML pages and four camera
 * pictures, with one manual clock driving both the server and the event log. The constructor only
 * fills m_view: Start hands it to the server and binds port 0, and Apply pushes later edits of
 * m_view. Get and Post send raw HTTP to the recorded port, while FileAnswer and kNotFound build
 * the exact bytes a reply should have.
 */
#pragma once

// A monitoring web server on an ephemeral port of 127.0.0.1 serving a
// temporary home directory, with a manual clock for its dates and logins.
#include "base/Clock.h"
#include "log/EventLog.h"
#include "monitor/MonitorServer.h"
#include "monitor/MonitorView.h"

#include "support/TestFilesAndSockets.h"

#include <gtest/gtest.h>

#include <utime.h>

#include <memory>
#include <string>

// 2011-03-05 08:57:02 UTC, and the time the test files were modified.
inline constexpr std::time_t kServerTime = 1299315422;
inline constexpr std::time_t kFileTime = 1262304000;
inline constexpr const char* kServerDate = "Sat, 05 Mar 2011 08:57:02 GMT";
inline constexpr const char* kFileDate = "Fri, 01 Jan 2010 00:00:00 GMT";

// Picture bytes of camera k: long enough for two transfer blocks.
inline std::string TestPicture(int k) {
    // For k=1 this gives 2+10+7001+2 = 7015 bytes filled with 'b', so each camera's size and
    // filler differ and a mixed-up answer cannot match.
    std::string bytes = "\xFF\xD8picture " + std::to_string(k) + "\n";
    bytes += std::string(7000 + static_cast<size_t>(k), static_cast<char>('a' + k));
    return bytes + "\xFF\xD9";
}

class MonitorServerFixture : public ::testing::Test {
protected:
    MonitorServerFixture() : m_home("web") {
        // Set before the server exists so every Date header equals kServerDate.
        m_clock.Set(std::chrono::system_clock::from_time_t(kServerTime));
        m_log.SetClock(&m_clock);
        m_log.SetFolder(m_home / "log");
        std::filesystem::create_directories(m_home / "log");
        Write("default.htm", "<html>default page</html>\n");
        Write("auth_first.htm", "<html>log in</html>\n");
        Write("auth_again.htm", "<html>log in again</html>\n");
        for (int k = 1; k <= 4; ++k) {
            Write("camera" + std::to_string(k) + ".jpg", TestPicture(k));
        }
        m_view.homeDir = m_home.Path();
        m_view.userName = "admin";
        m_view.password = "s3cret";
        m_view.availableCameras = 2;
        m_view.monitoredSlots = 1;
        // The callback captures this and writes into m_log, so the log must outlive the server.
        m_server = std::make_unique<CMonitorServer>(
            m_clock, [this](const std::string& text) { m_log.AppendFromThread(text); });
    }

    void Write(const std::string& name, const std::string& bytes) {
        WriteTestFile(m_home / name, bytes);
        // Gives every file the same modification time so the Last-Modified line built in
        // FileAnswer holds for all of them.
        utimbuf times{kFileTime, kFileTime};
        ::utime((m_home / name).c_str(), &times);
    }

    void Start() {
        m_server->SetView(m_view);
        // A failed ASSERT here returns only from Start, leaving m_port at 0 for the rest of the
        // test.
        ASSERT_TRUE(m_server->StartServer(0));
        // Port 0 lets the system pick a free port, read back here.
        m_port = m_server->Port();
        ASSERT_GT(m_port, 0);
    }

    void Apply() { m_server->SetView(m_view); }

    std::string Get(const std::string& path, const std::string& headers = "") {
        return Exchange(m_port,
                        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
    }

    std::string Post(const std::string& body) {
        return Exchange(m_port, "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                                "text/plain\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body);
    }

    // The whole answer of a file: the 200 header and the file's bytes.
    std::string FileAnswer(const std::string& name, const std::string& extra = "") {
        const std::string bytes = ReadTestFile(m_home / name);
        // Always text/html; any extra headers go just before Last-Modified.
        return "HTTP/1.0 200 OK\r\nServer: Corvane Remote Monitor Sevice\r\nDate: " +
               std::string(kServerDate) +
               "\r\nContent-Type: text/html\r\nAccept-Ranges: bytes\r\nContent-Length: " +
               std::to_string(bytes.size()) + "\r\n" + extra + "Last-Modified: " + kFileDate +
               "\r\n\r\n" + bytes;
    }

    // Log lines without their time stamps.
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (const std::string& line : m_log.Lines()) {
            // A line without a bar gives npos+1 = 0, so the whole line is kept.
            texts.push_back(line.substr(line.find('|') + 1));
        }
        return texts;
    }

    CTempFolder m_home;
    CManualClock m_clock;
    CEventLog m_log;
    SMonitorView m_view;
    // Declared last, so it is destroyed first, while the clock and log it uses still exist.
    std::unique_ptr<CMonitorServer> m_server;
    int m_port = 0;
};

inline const std::string kNotFound =
    "HTTP/1.0 404 File Not Found\r\nServer: Corvane Remote Monitor Sevice\r\nContent-Type: "
    "text/html\r\nAccept-Ranges: bytes\r\nContent-Length: 66\r\n\r\n<html><h1><body>HTTP/1.0 404 "
    "File Not Found</h1></body></html>\r\n";
