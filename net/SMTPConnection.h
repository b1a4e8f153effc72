#pragma once

#include "net/NetStream.h"
#include "net/SMTPMessage.h"

#include <set>
#include <string>
#include <vector>

class CClock;

// The login methods, numbered as the alert record stores them.
enum class ESMTPAuth {
    None = 0,       // HELO, no login
    CramMd5 = 1,    // EHLO, AUTH CRAM-MD5
    Login = 2,      // EHLO, AUTH LOGIN
    LoginPlain = 3, // EHLO, AUTH LOGIN PLAIN (AUTH PLAIN when the server refuses that)
};

enum class ESMTPTls {
    Auto,     // implicit TLS on port 465, else STARTTLS whenever EHLO offers it
    Implicit, // TLS from the first byte, whatever the port
    Off,      // never TLS
};

struct SSMTPOptions {
    // Longest silence while a reply is awaited, and while the server takes
    // what is sent.
    int m_replyTimeoutMs = 60000;
    int m_connectTimeoutMs = 60000;
    ESMTPTls m_tls = ESMTPTls::Auto;
    // Name sent with HELO/EHLO; "auto" stands for the machine's host name.
    std::string m_localHostName = "auto";
    // The source of the Date header; the system clock when null.
    CClock* m_clock = nullptr;
};

// A mail client that sends messages over one SMTP connection, on the
// caller's thread. Nothing is shown to the user from here: a failure leaves
// its reason in LastError() and, for the failures the user is told of at
// once (no socket, no connection), the text to show in UserNotice().
class CSMTPConnection {
public:
    explicit CSMTPConnection(SSMTPOptions options = {});
    ~CSMTPConnection();
    CSMTPConnection(const CSMTPConnection&) = delete;
    CSMTPConnection& operator=(const CSMTPConnection&) = delete;

    // Connects, reads the greeting, says HELO/EHLO, switches to TLS where
    // due and logs in. localAddress, when not empty, is the address to send
    // from. On failure the connection is closed again.
    bool Connect(const std::string& host, ESMTPAuth auth, const std::string& user,
                 const std::string& password, int port = 25, const std::string& localAddress = "");
    // Sends one message: MAIL FROM, RCPT TO for every recipient, DATA.
    bool SendMessage(const SSMTPMessage& message);
    // Sends QUIT without waiting for the answer and closes the connection.
    void Disconnect();

    bool IsConnected() const { return m_connected; }
    bool IsTls() const { return m_stream.IsTls(); }

    // The last reply line examined and its code (0 before the first).
    const std::string& LastReply() const { return m_lastReply; }
    int LastReplyCode() const { return m_lastCode; }
    // Why the last call failed, one line for the event log.
    const std::string& LastError() const { return m_error; }
    // "Failed to create the socket" or "Failed to connect with the SMTP
    // server" after such a failure of Connect, else empty.
    const std::string& UserNotice() const { return m_notice; }

private:
    // Sends line and reads the reply; what names the step in error texts.
    bool Command(const std::string& line, int expected, const char* what);
    // Reads one whole reply (all lines of a multi-line one); true when one
    // of its lines carries the expected code.
    bool ReadReply(int expected, const char* what);
    bool SendRaw(const std::string& data);
    bool Hello(bool extended);
    bool SwitchToTls(const std::string& host);
    bool Authenticate(ESMTPAuth auth, const std::string& user, const std::string& password);
    bool LoginDialogue(const std::string& user, const std::string& password);
    bool AuthPlain(const std::string& user, const std::string& password);
    bool CramMd5(const std::string& user, const std::string& password);
    bool Fail(std::string error);
    bool ConnectFailed(const char* notice, const std::string& detail);

    SSMTPOptions m_options;
    CNetStream m_stream;
    bool m_connected = false;
    std::string m_inbox; // received bytes not yet read as a reply
    std::vector<std::string> m_replyLines;
    std::set<std::string> m_extensions; // EHLO keywords, upper case
    std::set<std::string> m_authMethods;
    std::string m_lastReply;
    int m_lastCode = 0;
    std::string m_error;
    std::string m_notice;
};
