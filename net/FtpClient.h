#pragma once

#include "net/NetStream.h"

#include <optional>
#include <string>
#include <string_view>

// The client's own error texts, left as the last line after such a failure.
inline constexpr const char* kFtpLoginFailed = "Login failed.";
inline constexpr const char* kFtpNoSocket = "Cannot create the socket.";
inline constexpr const char* kFtpNoConnection = "Cannot connect to the server.";
inline constexpr const char* kFtpNoLocalFile = "Cannot open the local file.";
inline constexpr const char* kFtpFileError = "File error.";

struct SFtpOptions {
    // Longest wait for a connection, a reply, or the peer to take data.
    int m_timeoutMs = 60000;
    // How long an active-mode upload waits for the server's data connection.
    int m_dataConnectTimeoutMs = 20000;
    // Retry an upload once in passive mode when the active data connection
    // cannot be made (PORT refused, 425, or no connection from the server).
    bool m_passiveRetry = true;
};

// An FTP client that uploads files over one logon, on the caller's thread.
class CFtpClient {
public:
    explicit CFtpClient(SFtpOptions options = {});
    ~CFtpClient();
    CFtpClient(const CFtpClient&) = delete;
    CFtpClient& operator=(const CFtpClient&) = delete;

    // Connects, reads the greeting and logs on with USER, PASS and ACCT as
    // the server's replies ask for them.
    bool LogOn(const std::string& host, int port, const std::string& user,
               const std::string& password, const std::string& account = "");
    // Stores the local file under remoteName in binary mode.
    bool PutFile(const std::string& remoteName, const std::string& localPath);
    // Sends QUIT (without waiting for the reply) and closes the connection.
    void LogOff();
    // Sends line (nothing when empty) and reads the reply; true for class 2.
    bool SendCommand(const std::string& line);

    bool IsLoggedOn() const { return m_loggedOn; }
    // The server's last reply line, or the client's error text.
    const std::string& LastLine() const { return m_lastLine; }
    // First digit of the last reply: 1 preliminary, 2 done, 3 more needed,
    // 4 and 5 failed; 0 when no reply was read.
    int ReplyClass() const { return m_replyClass; }
    // The system's reason behind an error text (e.g. "connect: Connection
    // refused"), for the log; empty when the server's reply says it all.
    const std::string& Detail() const { return m_detail; }
    // Whether the last PutFile's data went over a passive connection.
    bool UsedPassive() const { return m_usedPassive; }

private:
    enum class EData { Done, Failed, TryPassive };

    bool ReadReply();
    bool ReadLine(std::string& line);
    bool WriteLine(const std::string& line);
    bool Command(const std::string& line, int wantedClass);
    bool SetError(const char* text, std::string detail = {});
    EData UploadActive(const std::string& remoteName, int file);
    EData UploadPassive(const std::string& remoteName, int file);
    bool Transfer(CNetStream& data, int file);
    void AbortActiveTransfer();

    SFtpOptions m_options;
    CNetStream m_control;
    std::string m_inbox;
    bool m_loggedOn = false;
    std::string m_lastLine;
    int m_replyClass = 0;
    std::string m_detail;
    bool m_usedPassive = false;
};

// "PORT h1,h2,h3,h4,p1,p2" for an IPv4 address and port.
std::string FormatPortCommand(const std::string& address, int port);
// The port of a "227 ... (h1,h2,h3,h4,p1,p2)" or "229 ... (|||port|)" reply.
std::optional<int> ParsePassivePort(std::string_view reply);
