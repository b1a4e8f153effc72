#include "capture/IpCamera.h"

#include <gtest/gtest.h>

namespace {

TEST(IpCameraUrlTest, SplitsHostPathAndPort) {
    const struct {
        const char* url;
        const char* host;
        const char* path;
        const char* portText;
        bool portGiven;
    } cases[] = {
        {"http://192.168.1.20:8080/snapshot.jpg", "192.168.1.20", "snapshot.jpg", "8080", true},
        {"192.168.1.20", "192.168.1.20", "", "80", false},
        {"  http://cam.local/cgi/jpg?res=hi&x=/y \t\n", "cam.local", "cgi/jpg?res=hi&x=/y", "80",
         false},
        {"cam.local/", "cam.local", "", "80", false},
        {"HTTP://Cam/Image.JPG", "Cam", "Image.JPG", "80", false},
        {"cam:/img", "cam", "img", "", false},
        {"cam:abc/x", "cam", "x", "abc", true},
        {"http://", "", "", "80", false},
        {"/only/path", "", "only/path", "80", false},
        {"", "", "", "80", false},
        {"[::1]:8080/a", "::1", "a", "8080", true},
        {"http://[fe80::1]/", "fe80::1", "", "80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string host = "stale", path = "stale", portText = "stale";
        EXPECT_EQ(ParseCameraUrl(c.url, host, path, portText), c.portGiven);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(portText, c.portText);
    }
}

} // namespace
