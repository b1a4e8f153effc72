// A network camera behind a real web server that takes only SHA-256 Digest
// logins: lighttpd with mod_auth, started by the test on 127.0.0.1.
#include "base/Clock.h"
#include "capture/CaptureSourceFactory.h"
#include "capture/IpCameraFixture.h"
#include "capture/NetworkCameraSource.h"
#include "net/Crypto.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace ipcamtest;
namespace fs = std::filesystem;

// The tests spawn this exact path; SetUp fails when no executable is there.
constexpr const char* kLighttpd = "/usr/sbin/lighttpd";
constexpr const char* kRealm = "Porch camera";
constexpr const char* kUser = "viewer";
constexpr const char* kPassword = "s3cret pass";

// A port nothing listens on right now, for the server to take.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// True when a TCP connect to that loopback port succeeds; used to tell when the server is ready.
bool Answers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// lighttpd serving snapshot.jpg (the quadrant picture) to one user, who must
// log in with Digest and SHA-256; it runs in a process group of its own, which
// the destructor ends.
class CSha256DigestCamera {
public:
    // Writes the picture and the user file, then tries up to three fresh ports until Start sets
    // m_port. Failing to start does not throw: it records a failure with the server's error log
    // and leaves Port() at 0, which tests assert on.
    CSha256DigestCamera() {
        fs::create_directories(m_folder / "www");
        WriteWholeFile(m_folder / "www/snapshot.jpg", CameraPicture());
        // htdigest line: user:realm:hex(SHA-256(user:realm:password)).
        WriteWholeFile(m_folder / "users",
                       std::string(kUser) + ":" + kRealm + ":" +
                           Sha256Hex(std::string(kUser) + ":" + kRealm + ":" + kPassword) + "\n");
        // The free port may be taken between the look and the start: a few tries.
        for (int attempt = 0; attempt < 3 && m_port == 0; ++attempt)
            Start(FreePort());
        if (m_port == 0)
            ADD_FAILURE() << "lighttpd did not start:\n" << ReadWholeFile(m_folder / "error.log");
    }
    ~CSha256DigestCamera() { Stop(); }
    CSha256DigestCamera(const CSha256DigestCamera&) = delete;
    CSha256DigestCamera& operator=(const CSha256DigestCamera&) = delete;

    int Port() const { return m_port; }

private:
    // The config is rewritten on each attempt, so it names this attempt's port. If the spawn
    // fails, m_pid becomes -1 and m_port stays 0, and the constructor tries again.
    void Start(int port) {
        const std::string conf = m_folder / "lighttpd.conf";
        WriteWholeFile(conf, "server.document-root = \"" + (m_folder / "www") +
                                 "\"\n"
                                 "server.bind = \"127.0.0.1\"\n"
                                 "server.port = " +
                                 std::to_string(port) +
                                 "\n"
                                 "server.errorlog = \"" +
                                 (m_folder / "error.log") +
                                 "\"\n"
                                 "server.modules = (\"mod_auth\", \"mod_authn_file\")\n"
                                 "mimetype.assign = (\".jpg\" => \"image/jpeg\")\n"
                                 "auth.backend = \"htdigest\"\n"
                                 "auth.backend.htdigest.userfile = \"" +
                                 (m_folder / "users") +
                                 "\"\n"
                                 "auth.require = (\"/\" => (\"method\" => \"digest\", "
                                 "\"realm\" => \"" +
                                 kRealm +
                                 "\", \"require\" => \"valid-user\", "
                                 "\"algorithm\" => \"SHA-256\"))\n");
        std::string program = kLighttpd;
        std::string foreground = "-D";
        std::string file = "-f";
        std::string confCopy = conf;
        // argv needs mutable char pointers, hence the local string copies. -D keeps lighttpd in
        // the foreground, so m_pid is the server itself.
        char* argv[] = {program.data(), foreground.data(), file.data(), confCopy.data(), nullptr};
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A process group of 0 gives the child a new group whose id is its own pid, which lets
        // Stop signal the whole group with -m_pid.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const int rc = posix_spawn(&m_pid, kLighttpd, nullptr, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        if (rc != 0) {
            m_pid = -1;
            return;
        }
        // Ready once the port answers; a server that exits (port taken) is not.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Answers(port)) {
                m_port = port;
                return;
            }
            int status = 0;
            // An exit seen while waiting, such as from a port already in use, is reaped here. The
            // start then counts as failed and the port stays 0.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Still no answer by the deadline: the server is ended, and m_port stays 0.
        Stop();
    }

    // Terminates the group and reaps the server. Resetting m_pid makes a second call, such as from
    // the destructor after a failed start, do nothing.
    void Stop() {
        if (m_pid > 0) {
            ::kill(-m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }

    CTempFolder m_folder;
    pid_t m_pid = -1;
    // Stays 0 until the server has answered on the port, so Port() > 0 means it is ready.
    int m_port = 0;
};

// Test server camera settings plus the test user with the given password.
SIpCameraSettings Login(int port, const std::string& password) {
    SIpCameraSettings settings = Camera(port);
    settings.m_ipUser = kUser;
    settings.m_ipPassword = password;
    return settings;
}

class IpCameraDigestSha256Test : public ::testing::Test {
protected:
    // A missing server is reported as a failure, not a skip, so these tests cannot pass unnoticed.
    void SetUp() override {
        if (::access(kLighttpd, X_OK) != 0)
            GTEST_FAIL() << "lighttpd is missing: run scripts/install-deps";
    }
};

// Runs the network source over a manual clock and logs each fetch its worker completes.
TEST_F(IpCameraDigestSha256Test, TheCameraDeliversFramesAfterASha256Login) {
    CSha256DigestCamera server;
    ASSERT_GT(server.Port(), 0);
    CManualClock clock;
    CFetchLog log;
    std::unique_ptr<CCaptureSource> source = CreateNetworkCameraSource(
        Login(server.Port(), kPassword), "Porch", {kWidth, kHeight}, &clock);
    // The cast reaches SetOnFetched and LastResult, which the base CCaptureSource does not offer.
    auto* ip = dynamic_cast<CNetworkCameraSource*>(source.get());
    ASSERT_NE(ip, nullptr);
    ip->SetOnFetched(log.Callback());
    ASSERT_EQ(source->Open(source->m_deviceId), 1);

    // The first fetch learns the challenge; the next one reuses it with a
    // higher count instead of being refused first.
    for (int fetch = 1; fetch <= 2; ++fetch) {
        if (fetch > 1)
            clock.Advance(100);
        // WaitFor(fetch, 0) waits for at least that many successful fetches. On a time-out, the
        // message shows the last fetch error.
        ASSERT_TRUE(log.WaitFor(fetch, 0)) << IpFetchErrorText(ip->LastResult().m_error);
        Bytes frame = Prepared();
        ASSERT_EQ(source->GrabFrame(frame.data(), frame.size()), 1);
        ExpectQuadrants(frame);
    }
    source->Close();
}

// A wrong password must end in AuthFailed with HTTP status 401 and leave the frame's 0x5a fill
// untouched. The same plain fetch with the right password then logs in and fills the frame.
TEST_F(IpCameraDigestSha256Test, AWrongPasswordGivesNoFrame) {
    CSha256DigestCamera server;
    ASSERT_GT(server.Port(), 0);
    Bytes frame = Prepared();
    SIpFetchResult result;
    EXPECT_FALSE(FetchIpFrame(Login(server.Port(), "wrong"), frame.data(), kWidth, kHeight,
                              Patient(), &result));
    EXPECT_EQ(result.m_error, EIpFetchError::AuthFailed);
    EXPECT_EQ(result.m_httpStatus, 401);
    EXPECT_EQ(frame, Prepared());

    // The same call with the right password: the plain fetch also logs in.
    EXPECT_TRUE(FetchIpFrame(Login(server.Port(), kPassword), frame.data(), kWidth, kHeight,
                             Patient(), &result))
        << IpFetchErrorText(result.m_error);
    ExpectQuadrants(frame);
}

} // namespace
