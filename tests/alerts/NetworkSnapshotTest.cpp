// A snapshot of a network camera played by a real HTTP server on loopback.
#include "alerts/AlertTestSupport.h"
#include "support/TestJpeg.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace {

// Answers one request with a JPEG picture, then closes.
class COnePictureServer {
public:
    explicit COnePictureServer(const JpegBytes& jpeg) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listen, 1) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot start the test camera";
        m_port = ntohs(address.sin_port);
        const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\n" +
                                  std::string(jpeg.begin(), jpeg.end());
        m_thread = std::thread([this, reply] {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            m_request = request;
            [[maybe_unused]] const ssize_t sent =
                ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(fd);
        });
    }
    ~COnePictureServer() {
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    int Port() const { return m_port; }
    // Valid once the snapshot returned.
    const std::string& Request() const { return m_request; }

private:
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::string m_request;
};

using NetworkSnapshotTest = AlertsTest;

TEST_F(NetworkSnapshotTest, PictureIsFetchedScaledAndCaptioned) {
    COnePictureServer camera(QuadrantJpeg(320, 240));
    CHttpIpFrameFetcher http;
    CLocalAlerts alerts(SLocalAlertServices{m_sys, m_slots, m_root.Path(), m_log, m_clock, m_space,
                                            m_player, m_launcher, m_opener, m_devices, http});
    Door().m_type = "ipcamera";
    Door().m_ipUrl = "http://127.0.0.1/snapshot.jpg";
    Door().m_ipPort = camera.Port();
    Door().m_snapshotSize = 3;
    Door().m_showDate = Door().m_showTime = 0;
    Door().m_dateTimePos = 2;

    ASSERT_EQ(alerts.SnapshotAlert(0, ""), 1);
    EXPECT_EQ(camera.Request().rfind("GET /snapshot.jpg ", 0), 0u);
    const SPicture picture = ReadJpeg(alerts.LastSnapshotPath(0));
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    // Upright, as the camera sent it; the name's box sits at the upper right.
    EXPECT_TRUE(Near(picture.At(20, 100), 0, 0, 255));
    EXPECT_TRUE(Near(picture.At(620, 100), 0, 255, 0));
    EXPECT_TRUE(Near(picture.At(20, 400), 255, 0, 0));
    EXPECT_TRUE(Near(picture.At(420, 400), 255, 255, 255));
    EXPECT_TRUE(Near(picture.At(638, 2), 0x10, 0x10, 0x60, 30)); // 0x00101060: dark red
}

TEST_F(NetworkSnapshotTest, DeadCameraFailsAndKeepsTheLastPath) {
    CHttpIpFrameFetcher http;
    CLocalAlerts alerts(SLocalAlertServices{m_sys, m_slots, m_root.Path(), m_log, m_clock, m_space,
                                            m_player, m_launcher, m_opener, m_devices, http});
    int port = 0;
    {
        COnePictureServer gone(QuadrantJpeg(32, 24));
        port = gone.Port();
    } // closed: nothing listens there now
    Door().m_type = "ipcamera";
    Door().m_ipUrl = "127.0.0.1/snapshot.jpg";
    Door().m_ipPort = port;
    EXPECT_EQ(alerts.TakeSnapshot(0, ""), 0);
    EXPECT_EQ(alerts.LastSnapshotPath(0), "");
    EXPECT_TRUE(m_root.Names("snapshot_output").empty());
}

} // namespace
