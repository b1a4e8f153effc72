/*
 * Uploads files over one FTP control connection, with CNetStream doing the network work and
 * m_inbox buffering received bytes. ReadReply turns each reply into m_lastLine and m_replyClass,
 * and SetError puts the client's own text there instead, with the class set to 0. LogOn must
 * succeed before PutFile can send anything. PutFile sets binary type, tries an active data
 * connection first and falls back to passive only on TryPassive. Every command's reply is read,
 * including after aborts and failed sends, so that each reply matches its command.
 */
#include "net/FtpClient.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Client-side texts stored in m_lastLine by SetError when there is no server reply to show.
const char* const kNoReply = "No reply from the server.";
const char* const kNoDataConnection = "Cannot open the data connection.";
const char* const kSendFailed = "Sending the file to the server failed.";
const char* const kBadCommand = "The command holds a line break.";

// A reply line longer than this, or a reply longer than kMaxReplyBytes, is
// not FTP.
constexpr std::size_t kMaxLineBytes = 8192;
// That is 1 MiB over all lines of one multi-line reply.
constexpr std::size_t kMaxReplyBytes = 1 << 20;

// Closes the descriptor when it goes out of scope, so every early return in PutFile and
// UploadActive releases the file or listener. Copying is deleted, which prevents a double close; a
// negative descriptor is ignored.
class CFileCloser {
public:
    explicit CFileCloser(int fd) : m_fd(fd) {}
    ~CFileCloser() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFileCloser(const CFileCloser&) = delete;
    CFileCloser& operator=(const CFileCloser&) = delete;

private:
    int m_fd;
};

// Accepts only plain digits, at most five of them, so the value stays within 99999 and cannot
// overflow an int. For example, with max 255, "80" gives 80, while "256", "+1" and "" give
// nullopt.
std::optional<int> ParseNumber(std::string_view text, int max) {
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value <= max ? std::optional<int>(value) : std::nullopt;
}

// Empty pieces are kept and there is always at least one piece. Splitting "|||21|" on '|' gives
// "", "", "", "21", "".
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return pieces;
        start = end + 1;
    }
}

} // namespace

std::string FormatPortCommand(const std::string& address, int port) {
    std::string command = "PORT " + address;
    for (char& c : command) {
        if (c == '.')
            c = ',';
    }
    return command + "," + std::to_string(port / 256) + "," + std::to_string(port % 256);
}

// The ')' must follow the '('. For 227, all six fields must be numbers from 0 to 255, but only the
// last two are used: "(10,0,0,1,195,80)" gives 50000. Any other reply code, or a port of 0, gives
// nullopt.
std::optional<int> ParsePassivePort(std::string_view reply) {
    const std::size_t open = reply.find('(');
    const std::size_t close = reply.find(')', open);
    if (open == std::string_view::npos || close == std::string_view::npos)
        return std::nullopt;
    const std::string_view inside = reply.substr(open + 1, close - open - 1);
    std::optional<int> port;
    if (reply.substr(0, 3) == "227") {
        const std::vector<std::string_view> numbers = Split(inside, ',');
        if (numbers.size() != 6)
            return std::nullopt;
        for (std::string_view number : numbers) {
            if (!ParseNumber(number, 255))
                return std::nullopt;
        }
        port = *ParseNumber(numbers[4], 255) * 256 + *ParseNumber(numbers[5], 255);
    } else if (reply.substr(0, 3) == "229" && inside.size() >= 5) {
        // "|||port|", with any delimiter the server picks.
        const std::vector<std::string_view> fields = Split(inside, inside[0]);
        // The first character of the parentheses is the delimiter. Exactly five fields are
        // required, with the outer two empty; "(|||50000|)" gives 50000.
        if (fields.size() != 5 || !fields[0].empty() || !fields[4].empty())
            return std::nullopt;
        port = ParseNumber(fields[3], 65535);
    }
    return port && *port > 0 ? port : std::nullopt;
}

CFtpClient::CFtpClient(SFtpOptions options) : m_options(options) {}

CFtpClient::~CFtpClient() {
    LogOff();
}

// Returns false so that callers can write "return SetError(...)". A reply class of 0 marks a
// failure the server never replied to.
bool CFtpClient::SetError(const char* text, std::string detail) {
    m_lastLine = text;
    m_replyClass = 0;
    m_detail = std::move(detail);
    return false;
}

bool CFtpClient::LogOn(const std::string& host, int port, const std::string& user,
                       const std::string& password, const std::string& account) {
    // Any earlier connection is dropped and the buffered bytes are discarded, so leftovers cannot
    // be read as this server's greeting.
    LogOff();
    m_inbox.clear();
    m_lastLine.clear();
    m_replyClass = 0;
    m_detail.clear();
    const ENetResult connected = m_control.Connect(host, port, "", m_options.m_timeoutMs);
    if (connected == ENetResult::NoSocket)
        return SetError(kFtpNoSocket, m_control.Error());
    if (connected != ENetResult::Ok)
        return SetError(kFtpNoConnection,
                        host + ":" + std::to_string(port) + ": " + m_control.Error());

    // The greeting must be class 2; a 1xx or any failure reply ends the logon with that reply as
    // the last line.
    bool ok = ReadReply() && m_replyClass == 2;
    // Each step's reply picks the next: 2 logged on, 3 the next step.
    for (int step = 0; ok && !m_loggedOn;) {
        const std::string command = step == 0   ? "USER " + user
                                    : step == 3 ? "PASS " + password
                                                : "ACCT " + account;
        ok = WriteLine(command) && ReadReply();
        if (!ok)
            break;
        if (m_replyClass == 2) {
            m_loggedOn = true;
        } else if (m_replyClass != 3) {
            ok = false;
        } else if (step == 6) {
            ok = SetError(kFtpLoginFailed);
        } else {
            step += 3;
        }
    }
    // After a failure, m_loggedOn stays false and no bytes from this connection are kept.
    if (!ok) {
        m_control.Close();
        m_inbox.clear();
    }
    return ok;
}

// The result of sending QUIT is ignored; the connection is closed whatever happens.
void CFtpClient::LogOff() {
    if (m_control.IsOpen())
        m_control.Send("QUIT\r\n", m_options.m_timeoutMs);
    m_control.Close();
    m_loggedOn = false;
}

bool CFtpClient::SendCommand(const std::string& line) {
    // With an empty line, only the next reply is read, for instance one the server sends on its
    // own.
    return (line.empty() || WriteLine(line)) && ReadReply() && m_replyClass == 2;
}

// Needs the exact class given, unlike SendCommand, which always wants class 2.
bool CFtpClient::Command(const std::string& line, int wantedClass) {
    return WriteLine(line) && ReadReply() && m_replyClass == wantedClass;
}

bool CFtpClient::WriteLine(const std::string& line) {
    // A line break from a configured name or password would start a command.
    if (line.find_first_of("\r\n") != std::string::npos)
        return SetError(kBadCommand);
    if (m_control.Send(line + "\r\n", m_options.m_timeoutMs) != ENetResult::Ok)
        return SetError(kFtpNoConnection, m_control.Error());
    return true;
}

// Hands out one line from m_inbox and keeps the bytes after it for the next call. A bare LF is
// accepted, and a trailing CR is removed. The size check runs before each receive, so the buffer
// can pass kMaxLineBytes by one receive before the line is refused.
bool CFtpClient::ReadLine(std::string& line) {
    for (;;) {
        const std::size_t end = m_inbox.find('\n');
        if (end != std::string::npos) {
            line = m_inbox.substr(0, end);
            m_inbox.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
        if (m_inbox.size() > kMaxLineBytes)
            return SetError(kNoReply, "reply line too long");
        if (m_control.Receive(m_inbox, m_options.m_timeoutMs) != ENetResult::Ok)
            return SetError(kNoReply, m_control.Error());
    }
}

bool CFtpClient::ReadReply() {
    std::string line;
    if (!ReadLine(line))
        return false;
    std::size_t total = line.size();
    // "220-..." opens a reply that the first "220 ..." closes.
    if (line.size() > 3 && line[3] == '-') {
        const std::string code = line.substr(0, 3);
        do {
            if (!ReadLine(line))
                return false;
            total += line.size();
            if (total > kMaxReplyBytes)
                return SetError(kNoReply, "reply too long");
        } while (line.size() < 4 || line[3] != ' ' || line.compare(0, 3, code) != 0);
    }
    m_lastLine = line;
    m_replyClass = !line.empty() && line[0] >= '0' && line[0] <= '9' ? line[0] - '0' : 0;
    // Clearing the detail leaves it only for client-side errors, or for what Transfer adds after
    // this.
    m_detail.clear();
    return true;
}

bool CFtpClient::PutFile(const std::string& remoteName, const std::string& localPath) {
    // Reset on each call, so it always describes the latest upload.
    m_usedPassive = false;
    if (!m_control.IsOpen())
        return SetError(kFtpNoConnection, "not logged on");
    const int file = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return SetError(kFtpNoLocalFile, localPath + ": " + std::strerror(errno));
    CFileCloser closer(file);
    struct stat info {};
    // Directories and devices are refused before any command is sent.
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode))
        return SetError(kFtpNoLocalFile, localPath + ": not a file");

    if (!Command("TYPE I", 2))
        return false;
    EData result = UploadActive(remoteName, file);
    if (result == EData::TryPassive && m_options.m_passiveRetry) {
        m_usedPassive = true;
        // The passive attempt starts from the first byte of the file whatever the active attempt
        // read.
        if (::lseek(file, 0, SEEK_SET) != 0)
            return SetError(kFtpFileError, std::strerror(errno));
        result = UploadPassive(remoteName, file);
    }
    return result == EData::Done;
}

// Listens on the control connection's local address at a port the kernel picks, announces it with
// PORT for IPv4 or EPRT otherwise, then waits for the server to connect. A PORT refusal or a 425
// after STOR gives TryPassive. Other failures give Failed.
CFtpClient::EData CFtpClient::UploadActive(const std::string& remoteName, int file) {
    sockaddr_storage local{};
    sockaddr_storage server{};
    if (!m_control.LocalAddress(local) || !m_control.PeerAddress(server)) {
        SetError(kFtpNoConnection, std::strerror(errno));
        return EData::Failed;
    }
    const int listener = ::socket(local.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        SetError(kFtpNoSocket, std::strerror(errno));
        return EData::Failed;
    }
    CFileCloser closeListener(listener);
    sockaddr_storage bound = local;
    socklen_t length = sizeof bound;
    // Port 0 lets bind choose a free port, and getsockname then reports which port was chosen.
    if (local.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(bound).sin_port = 0;
    else
        reinterpret_cast<sockaddr_in6&>(bound).sin6_port = 0;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        ::listen(listener, 5) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        SetError(kFtpNoSocket, std::string("data listener: ") + std::strerror(errno));
        return EData::Failed;
    }
    const std::string address = AddressText(local);
    const int port = AddressPort(bound);
    const std::string command = local.ss_family == AF_INET
                                    ? FormatPortCommand(address, port)
                                    : "EPRT |2|" + address + "|" + std::to_string(port) + "|";
    if (!WriteLine(command) || !ReadReply())
        return EData::Failed;
    if (m_replyClass != 2)
        return EData::TryPassive;
    if (!WriteLine("STOR " + remoteName) || !ReadReply())
        return EData::Failed;
    if (m_replyClass != 1)
        return m_lastLine.compare(0, 3, "425") == 0 ? EData::TryPassive : EData::Failed;

    // Only the server may connect: anyone else would be sent the file.
    const std::string serverAddress = AddressText(server);
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so rejected or failed connections do not extend the wait.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(m_options.m_dataConnectTimeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || WaitForSocket(listener, POLLIN, static_cast<int>(left)) != ENetResult::Ok)
            break;
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        // An accept that fails is retried until the deadline.
        if (fd < 0)
            continue;
        // A connection from any address other than the control peer's is closed, and waiting
        // continues.
        if (AddressText(peer) != serverAddress) {
            ::close(fd);
            continue;
        }
        CNetStream data;
        data.Adopt(fd);
        return Transfer(data, file) ? EData::Done : EData::Failed;
    }
    // On timeout, the pending STOR is cancelled first so the passive attempt starts with the
    // replies in step.
    AbortActiveTransfer();
    SetError(kNoDataConnection,
             "the server did not connect to " + address + ":" + std::to_string(port));
    return EData::TryPassive;
}

void CFtpClient::AbortActiveTransfer() {
    // The server still waits to connect: end that transfer and read what it
    // says about it, so that the next reply belongs to the next command.
    if (!WriteLine("ABOR"))
        return;
    // At most three replies are read, stopping at the first class 2. For example, 426 followed by
    // 226 stops after two.
    for (int replies = 0; replies < 3 && ReadReply(); ++replies) {
        if (m_replyClass == 2)
            return;
    }
}

CFtpClient::EData CFtpClient::UploadPassive(const std::string& remoteName, int file) {
    sockaddr_storage server{};
    if (!m_control.PeerAddress(server)) {
        SetError(kFtpNoConnection, std::strerror(errno));
        return EData::Failed;
    }
    std::optional<int> port;
    // PASV is tried only over IPv4. Otherwise, or when its reply yields no port, EPSV is tried
    // next.
    if (server.ss_family == AF_INET) {
        if (!WriteLine("PASV") || !ReadReply())
            return EData::Failed;
        port = ParsePassivePort(m_lastLine);
    }
    if (!port) {
        if (!WriteLine("EPSV") || !ReadReply())
            return EData::Failed;
        port = ParsePassivePort(m_lastLine);
    }
    if (!port)
        return EData::Failed;
    // The address in a 227 reply is often the server's private one behind
    // NAT; the server is where the control connection goes.
    CNetStream data;
    // The data connection is opened before STOR is sent, and is closed when this function returns
    // on any failure.
    if (data.Connect(AddressText(server), *port, "", m_options.m_timeoutMs) != ENetResult::Ok) {
        SetError(kNoDataConnection, data.Error());
        return EData::Failed;
    }
    if (!WriteLine("STOR " + remoteName) || !ReadReply() || m_replyClass != 1)
        return EData::Failed;
    return Transfer(data, file) ? EData::Done : EData::Failed;
}

bool CFtpClient::Transfer(CNetStream& data, int file) {
    char buffer[4096];
    int fileError = 0;
    std::string sendError;
    for (;;) {
        // The file is sent in 4096-byte reads, and reads interrupted by a signal are retried.
        const ssize_t n = ::read(file, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fileError = errno;
            break;
        }
        if (n == 0)
            break;
        if (data.Send(std::string_view(buffer, static_cast<std::size_t>(n)),
                      m_options.m_timeoutMs) != ENetResult::Ok) {
            sendError = data.Error();
            break;
        }
    }
    // Closing the data connection marks the end of the file for the server, which then sends its
    // final reply.
    data.Close();
    // The server's word on the transfer comes in any case; reading it keeps
    // the replies in step with the commands.
    const bool replied = ReadReply();
    // A local read error takes precedence over the server's reply.
    if (fileError != 0)
        return SetError(kFtpFileError, std::strerror(fileError));
    if (!replied)
        return false;
    if (!sendError.empty()) {
        // If the server reported success even though sending failed, the client's error text
        // replaces that reply. Otherwise, the server's failure reply stays and the send error goes
        // to the detail.
        if (m_replyClass == 2)
            SetError(kSendFailed, sendError);
        else
            m_detail = sendError;
        return false;
    }
    return m_replyClass == 2;
}
