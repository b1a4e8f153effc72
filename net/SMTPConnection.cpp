/*
 * Runs an SMTP client session over a CNetStream: Connect opens the socket, optionally starts TLS
 * at once, reads the 220 greeting, sends HELO or EHLO, upgrades with STARTTLS when offered, and
 * logs in. SendMessage then composes the message, checks its addresses and sends MAIL FROM, one
 * RCPT TO per recipient and DATA. Every exchange goes through Command, which calls SendRaw and
 * then ReadReply. ReadReply splits m_inbox into reply lines and leaves the last line examined and
 * its code in m_lastReply and m_lastCode, which the login steps read. A failure leaves its text in
 * m_error, and for connection failures also in m_notice.
 */
#include "net/SMTPConnection.h"

#include "base/Clock.h"
#include "base/StringUtil.h"
#include "base/Utf8.h"
#include "net/Crypto.h"
#include "net/MimeEncoding.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include <unistd.h>

namespace {

const char* const kNoSocketNotice = "Failed to create the socket";
const char* const kNoConnectionNotice = "Failed to connect with the SMTP server";

// A reply longer than this is not an SMTP reply.
constexpr std::size_t kMaxReplyBytes = 65536;

// Formats a time-out for error texts: 60000 gives "60 s" and 1500 gives "1.5 s".
std::string Seconds(int ms) {
    char text[32];
    if (ms % 1000 == 0)
        std::snprintf(text, sizeof text, "%d s", ms / 1000);
    else
        std::snprintf(text, sizeof text, "%.1f s", ms / 1000.0);
    return text;
}

// Returns the three leading digits as a number, or 0 when the line is shorter than three
// characters or any of them is not a digit. "250 OK" gives 250; "25x" gives 0.
int ReplyCode(const std::string& line) {
    if (line.size() < 3)
        return 0;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

std::string MachineName() {
    // The buffer starts zeroed and gethostname may fill at most 255 bytes, so a terminating zero
    // always remains even when the name is cut short.
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

// An address that cannot leave the angle brackets of MAIL FROM / RCPT TO.
bool IsSafeAddress(const std::string& address) {
    // Rejects control characters, DEL and angle brackets, so an address cannot close the bracketed
    // argument or add a CRLF and a command of its own.
    for (char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127 || c == '<' || c == '>')
            return false;
    }
    return true;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // The appended space flushes the last word. '=' also separates words, so "AUTH=LOGIN PLAIN"
    // gives "auth", "login", "plain", all lower case.
    for (char c : text + " ") {
        if (c == ' ' || c == '\t' || c == '=') {
            if (!word.empty())
                words.push_back(ToLowerAscii(word));
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

} // namespace

CSMTPConnection::CSMTPConnection(SSMTPOptions options) : m_options(std::move(options)) {}

CSMTPConnection::~CSMTPConnection() {
    Disconnect();
}

bool CSMTPConnection::Fail(std::string error) {
    m_error = std::move(error);
    return false;
}

// notice is both the user-facing text and the prefix of the logged error; the stream is closed
// here because the caller returns at once.
bool CSMTPConnection::ConnectFailed(const char* notice, const std::string& detail) {
    m_notice = notice;
    m_error = std::string(notice) + ": " + detail;
    m_stream.Close();
    m_connected = false;
    return false;
}

bool CSMTPConnection::Connect(const std::string& host, ESMTPAuth auth, const std::string& user,
                              const std::string& password, int port,
                              const std::string& localAddress) {
    // Resets all state left from an earlier session, so that errors, replies, buffered bytes and
    // extensions from it cannot leak into this one.
    Disconnect();
    m_error.clear();
    m_notice.clear();
    m_lastReply.clear();
    m_lastCode = 0;
    m_inbox.clear();
    m_extensions.clear();
    m_authMethods.clear();
    const int method = static_cast<int>(auth);
    // Only the values 0 to 3 of ESMTPAuth are handled by Authenticate; the cast guards against
    // other values stored in an alert record.
    if (method < 0 || method > 3)
        return Fail("Unknown SMTP login method " + std::to_string(method) + ".");

    const ENetResult connected =
        m_stream.Connect(host, port, localAddress, m_options.m_connectTimeoutMs);
    if (connected == ENetResult::NoSocket)
        return ConnectFailed(kNoSocketNotice, m_stream.Error());
    if (connected != ENetResult::Ok)
        return ConnectFailed(kNoConnectionNotice,
                             host + ":" + std::to_string(port) + ": " + m_stream.Error());
    // In Auto mode only port 465 gets implicit TLS; on other ports TLS can come later through
    // STARTTLS after EHLO.
    const bool implicitTls =
        m_options.m_tls == ESMTPTls::Implicit || (m_options.m_tls == ESMTPTls::Auto && port == 465);
    if (implicitTls && m_stream.StartTls(host, m_options.m_connectTimeoutMs) != ENetResult::Ok)
        return ConnectFailed(kNoConnectionNotice, "TLS with " + host + ":" + std::to_string(port) +
                                                      ": " + m_stream.Error());
    m_connected = true;

    if (m_options.m_localHostName == "auto")
        m_options.m_localHostName = MachineName();
    // The greeting must be read before HELO/EHLO. With no login, plain HELO is sent and STARTTLS
    // is never tried.
    bool ok = ReadReply(220, "the connection");
    if (ok && auth == ESMTPAuth::None) {
        ok = Hello(false);
    } else if (ok) {
        ok = Hello(true);
        // After STARTTLS, SwitchToTls sends EHLO again, so the extensions that Authenticate relies
        // on are those offered over TLS.
        if (ok && m_extensions.count("starttls") && !m_stream.IsTls() &&
            m_options.m_tls != ESMTPTls::Off)
            ok = SwitchToTls(host);
        ok = ok && Authenticate(auth, user, password);
    }
    if (!ok) {
        // The reason from the failing step is copied first so that LastError still reports it
        // after the connection is torn down.
        const std::string error = m_error;
        Disconnect();
        m_error = error;
    }
    return ok;
}

bool CSMTPConnection::Hello(bool extended) {
    if (!Command((extended ? "EHLO " : "HELO ") + m_options.m_localHostName + "\r\n", 250,
                 extended ? "EHLO" : "HELO"))
        return false;
    m_extensions.clear();
    m_authMethods.clear();
    // The first line greets; each further line names one extension.
    for (std::size_t i = 1; extended && i < m_replyLines.size(); ++i) {
        const std::vector<std::string> words = Words(m_replyLines[i].substr(4));
        if (words.empty())
            continue;
        m_extensions.insert(words[0]);
        if (words[0] == "auth")
            m_authMethods.insert(words.begin() + 1, words.end());
    }
    return true;
}

bool CSMTPConnection::SwitchToTls(const std::string& host) {
    if (!Command("STARTTLS\r\n", 220, "STARTTLS"))
        return false;
    // Anything sent before the handshake could be injected plain text.
    if (!m_inbox.empty())
        return Fail("The SMTP server sent data before TLS started.");
    if (m_stream.StartTls(host, m_options.m_connectTimeoutMs) != ENetResult::Ok) {
        m_notice = kNoConnectionNotice;
        return Fail(std::string(kNoConnectionNotice) + ": TLS with " + host + ": " +
                    m_stream.Error());
    }
    return Hello(true);
}

bool CSMTPConnection::Authenticate(ESMTPAuth auth, const std::string& user,
                                   const std::string& password) {
    switch (auth) {
    case ESMTPAuth::None:
        return true;
    case ESMTPAuth::CramMd5:
        return CramMd5(user, password);
    case ESMTPAuth::Login:
        return Command("AUTH LOGIN\r\n", 334, "AUTH LOGIN") && LoginDialogue(user, password);
    case ESMTPAuth::LoginPlain:
        if (Command("AUTH LOGIN PLAIN\r\n", 334, "AUTH LOGIN PLAIN"))
            return LoginDialogue(user, password);
        // Standard servers read "PLAIN" as a broken initial response and
        // refuse it; the PLAIN mechanism itself is what the user chose.
        if (m_lastCode / 100 == 5 && m_authMethods.count("plain"))
            return AuthPlain(user, password);
        return false;
    }
    return false;
}

bool CSMTPConnection::LoginDialogue(const std::string& user, const std::string& password) {
    const struct {
        const char* prompt;
        const std::string& answer;
        int expected;
        const char* what;
    } steps[] = {{"Username:", user, 334, "the user name"},
                 {"Password:", password, 235, "the password"}};
    for (const auto& step : steps) {
        // m_lastReply is the 334 line just read. After its "334 " prefix comes the Base64 prompt,
        // which must decode to exactly "Username:" and then "Password:".
        const std::optional<std::string> prompt =
            Base64Decode(Trim(std::string_view(m_lastReply).substr(4)));
        if (!prompt || *prompt != step.prompt) {
            // Cancel the exchange, so that nothing later is read as an answer.
            SendRaw("*\r\n");
            return Fail("The SMTP server's login prompt \"" +
                        EscapeForTerminal(prompt ? *prompt : m_lastReply) + "\" is not \"" +
                        step.prompt + "\".");
        }
        // The user name must be answered with another 334 (the password prompt); the password must
        // be answered with 235, success.
        if (!SendRaw(Base64Encode(step.answer) + "\r\n") || !ReadReply(step.expected, step.what))
            return false;
    }
    return true;
}

bool CSMTPConnection::AuthPlain(const std::string& user, const std::string& password) {
    // The PLAIN credentials are an empty authorisation identity, then the user and the password,
    // each preceded by a zero byte.
    const std::string credentials = std::string(1, '\0') + user + '\0' + password;
    return Command("AUTH PLAIN " + Base64Encode(credentials) + "\r\n", 235, "AUTH PLAIN");
}

bool CSMTPConnection::CramMd5(const std::string& user, const std::string& password) {
    if (!Command("AUTH CRAM-MD5\r\n", 334, "AUTH CRAM-MD5"))
        return false;
    const std::optional<std::string> challenge =
        Base64Decode(Trim(std::string_view(m_lastReply).substr(4)));
    if (!challenge) {
        SendRaw("*\r\n");
        return Fail("The SMTP server's CRAM-MD5 challenge is not Base64: " + m_lastReply);
    }
    // The answer is the user name, a space and the hex HMAC-MD5 of the decoded challenge keyed
    // with the password; an empty digest is taken to mean MD5 is not available.
    const std::string digest = HmacMd5Hex(password, *challenge);
    if (digest.empty()) {
        SendRaw("*\r\n");
        return Fail("CRAM-MD5 needs MD5, which this system's crypto library refuses.");
    }
    return SendRaw(Base64Encode(user + " " + digest) + "\r\n") &&
           ReadReply(235, "the CRAM-MD5 answer");
}

bool CSMTPConnection::SendMessage(const SSMTPMessage& message) {
    m_error.clear();
    if (!m_connected)
        return Fail("Not connected to an SMTP server.");
    std::vector<const SSMTPAddress*> recipients;
    // Recipients are gathered in the order To, Cc, Bcc. Bcc addresses get an RCPT TO but
    // ComposeMessage writes no header for them.
    for (const auto* list : {&message.m_to, &message.m_cc, &message.m_bcc}) {
        for (const SSMTPAddress& address : *list)
            recipients.push_back(&address);
    }
    // Every address is checked before anything is sent, so an invalid one ends the call without
    // starting a transaction.
    for (const SSMTPAddress* address : recipients) {
        if (!IsSafeAddress(address->m_address))
            return Fail("Invalid mail address \"" + EscapeForTerminal(address->m_address) + "\".");
    }
    if (!IsSafeAddress(message.m_from.m_address))
        return Fail("Invalid sender address \"" + EscapeForTerminal(message.m_from.m_address) +
                    "\".");

    // Composed first, so that an unreadable attachment stops the message
    // before the server has seen any of it.
    const CClock& clock = m_options.m_clock ? *m_options.m_clock : SystemClock();
    std::string content;
    std::string error;
    if (!ComposeMessage(message, FormatMailDate(clock.LocalTime()), content, error))
        return Fail("The message cannot be composed: " + error);

    if (!Command("MAIL FROM:<" + message.m_from.m_address + ">\r\n", 250, "MAIL FROM"))
        return false;
    for (const SSMTPAddress* address : recipients) {
        const std::string rcpt = "RCPT TO:<" + address->m_address + ">";
        if (!Command(rcpt + "\r\n", 250, rcpt.c_str()))
            return false;
    }
    if (!Command("DATA\r\n", 354, "DATA"))
        return false;
    // DotStuff is applied to the whole content, which then ends with the CRLF.CRLF terminator; the
    // server's 250 confirms it accepted the message.
    return SendRaw(DotStuff(content) + "\r\n.\r\n") && ReadReply(250, "the message");
}

void CSMTPConnection::Disconnect() {
    // QUIT is sent only on a session that completed Connect, and its reply is never read; Close
    // follows at once.
    if (m_connected && m_stream.IsOpen())
        m_stream.Send("QUIT\r\n", m_options.m_replyTimeoutMs);
    m_connected = false;
    m_stream.Close();
}

bool CSMTPConnection::Command(const std::string& line, int expected, const char* what) {
    return SendRaw(line) && ReadReply(expected, what);
}

bool CSMTPConnection::SendRaw(const std::string& data) {
    // The reply time-out bounds each wait for the socket to accept more data, not the whole send.
    if (m_stream.Send(data, m_options.m_replyTimeoutMs) != ENetResult::Ok)
        return Fail("Sending to the SMTP server failed: " + m_stream.Error());
    return true;
}

bool CSMTPConnection::ReadReply(int expected, const char* what) {
    using Clock = std::chrono::steady_clock;
    // Silence is bounded by the time-out; a server that trickles is bounded
    // by a few time-outs for the whole reply.
    const Clock::time_point giveUp =
        Clock::now() + std::chrono::milliseconds(m_options.m_replyTimeoutMs) * 4;
    m_replyLines.clear();
    for (;;) {
        // Lines already buffered are used before receiving more, so data that came with an earlier
        // reply is not lost.
        const std::size_t end = m_inbox.find('\n');
        if (end != std::string::npos) {
            std::string line = m_inbox.substr(0, end);
            m_inbox.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            m_replyLines.push_back(line);
            // "250-..." goes on; "250 ..." (or a bare code) ends the reply.
            if (line.size() < 4 || line[3] != '-')
                break;
            continue;
        }
        // The size limit is only checked when the buffer holds no complete line, so it bounds a
        // single unfinished line.
        if (m_inbox.size() > kMaxReplyBytes)
            return Fail(std::string("The SMTP server's reply to ") + what + " is too long.");
        const ENetResult received = m_stream.Receive(m_inbox, m_options.m_replyTimeoutMs);
        if (received == ENetResult::Timeout ||
            (received == ENetResult::Ok && Clock::now() > giveUp))
            return Fail(std::string("The SMTP server did not answer ") + what + " within " +
                        Seconds(m_options.m_replyTimeoutMs) + ".");
        if (received == ENetResult::Closed)
            return Fail(std::string("The SMTP server closed the connection instead of answering ") +
                        what + ".");
        if (received != ENetResult::Ok)
            return Fail(std::string("Receiving from the SMTP server failed: ") + m_stream.Error());
    }
    // Each line is recorded in turn until one carries the expected code; when none does, the final
    // line remains as m_lastReply for the error text and for the LOGIN/PLAIN fallback.
    for (const std::string& line : m_replyLines) {
        m_lastReply = line;
        m_lastCode = ReplyCode(line);
        if (m_lastCode == expected)
            return true;
    }
    return Fail(std::string("The SMTP server answered ") + what + " with \"" +
                EscapeForTerminal(m_lastReply) + "\".");
}
