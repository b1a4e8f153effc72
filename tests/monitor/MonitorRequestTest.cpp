/*
 * Tests the request handler through MonitorServerFixture. Start serves the fixture's home folder
 * on m_port, Get and Post send a single request and return the whole reply, and Apply hands a
 * changed m_view to the running server. The cases cover page and picture paths, the remote
 * client's list and picture texts, the login form with its session cookie and throttling, staying
 * inside the home folder, malformed requests, and the same answers as curl sees them. The expected
 * replies come from the fixture's FileAnswer, TestPicture and kNotFound.
 */
#include "monitor/MonitorRequest.h"

#include "MonitorServerFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using MonitorRequestTest = MonitorServerFixture;

TEST_F(MonitorRequestTest, BrowserPagesAndPictures) {
    Start();
    // Both "/" and "/default.htm" answer the home folder's default.htm.
    EXPECT_EQ(Get("/"), FileAnswer("default.htm"));
    EXPECT_EQ(Get("/default.htm"), FileAnswer("default.htm"));
    // The default-page rule is case-sensitive.
    EXPECT_EQ(Get("/Default.htm"), kNotFound);
    EXPECT_EQ(Get("/nothing.htm"), kNotFound);
    // The exact picture names answer the raw bytes, without any header.
    EXPECT_EQ(Get("/camera3.jpg"), TestPicture(3));
    // Cameras 17 and 5 have no served picture, so both answer kNotFound.
    EXPECT_EQ(Get("/camera17.jpg"), kNotFound);
    EXPECT_EQ(Get("/camera5.jpg"), kNotFound);
    // With a query: a header, Content-Type text/html all the same.
    EXPECT_EQ(Get("/camera3.jpg?123"), FileAnswer("camera3.jpg"));
    // A path naming camera 12 never selects camera 1; no file, no answer.
    EXPECT_EQ(Get("/camera12.jpg?1"), "");
    EXPECT_EQ(Get("/picture.jpg?1"), "");
    // The fixed kServerDate makes the header comparable, and Content-Length is the welcome page's
    // own size.
    EXPECT_EQ(Get("/CUSTOM"), "HTTP/1.0 200 OK\r\nServer: Corvane Remote Monitor Sevice\r\nDate: " +
                                  std::string(kServerDate) +
                                  "\r\nContent-Type: text/html\r\nAccept-Ranges: "
                                  "bytes\r\nContent-Length: " +
                                  std::to_string(CMonitorRequest::WelcomePage().size()) +
                                  "\r\n\r\n" + CMonitorRequest::WelcomePage());
    EXPECT_NE(CMonitorRequest::WelcomePage().find("\xA1\xA1"), std::string::npos);
    // A folder with a page of its own.
    Write("sub/Default.htm", "<html>sub</html>");
    Write("sub/default.htm/Default.htm", "<html>folder named like the page</html>");
    EXPECT_EQ(Get("/sub/default.htm"), FileAnswer("sub/default.htm/Default.htm"));
}

// With both tools off, each path answers its own refusal text as a bare body. Turning on only the
// remote client opens the picture with a query again.
TEST_F(MonitorRequestTest, BrowserPicturesNeedOneOfTheTwoTools) {
    m_view.allowWebBrowser = false;
    m_view.allowRemoteClient = false;
    Start();
    EXPECT_EQ(Get("/camera3.jpg?123"),
              "Error:only for remote client,not accept web browser request");
    EXPECT_EQ(Get("/clientlist?u=a&p=b"), "Error:only available for web browser request.");
    EXPECT_EQ(Get("/clientimg?camera2"), "only for web browser,not accept client");
    m_view.allowRemoteClient = true;
    Apply();
    EXPECT_EQ(Get("/camera3.jpg?123"), FileAnswer("camera3.jpg"));
}

// The list answer is "no=N" followed by "?i=cameraI.jpg" for each camera. The pair must come as u
// first and then p: the reversed order counts as a wrong password.
TEST_F(MonitorRequestTest, RemoteClientTexts) {
    m_view.authEnabled = true;
    Start();
    const struct {
        std::string path;
        std::string answer;
    } cases[] = {
        {"/clientlist?u=admin&p=s3cret", "no=1?1=camera1.jpg"},
        {"/clientlist?x", "Error:Require user name and password."},
        {"/clientlist?u=admin", "Error:Require user name and password."},
        {"/clientlist?u=admin&p=wrong",
         "Error:Incorrect user name or password.Failed to pass authorization."},
        {"/clientlist?p=s3cret&u=admin",
         "Error:Incorrect user name or password.Failed to pass authorization."},
        {"/clientimg?camera2", "Error:Require the user name and password."},
        {"/clientimg?camera2&u=admin&p=nope",
         "Error:Incorrect user name or password.Failed to pass authorization."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Get(c.path), c.answer) << c.path;
    }
    EXPECT_EQ(Get("/clientimg?camera2&u=admin&p=s3cret"), FileAnswer("camera2.jpg"));

    // With no monitored slots the list is "no=0". With five slots and authorisation off, an empty
    // query still lists only cameras 1 and 2.
    m_view.monitoredSlots = 0;
    Apply();
    EXPECT_EQ(Get("/clientlist?u=admin&p=s3cret"), "no=0");
    m_view.monitoredSlots = 5;
    m_view.authEnabled = false;
    Apply();
    EXPECT_EQ(Get("/clientlist?"), "no=2?1=camera1.jpg?2=camera2.jpg");
}

TEST_F(MonitorRequestTest, LoginPagesAndForm) {
    m_view.authEnabled = true;
    Start();
    EXPECT_EQ(Get("/"), FileAnswer("auth_first.htm"));
    EXPECT_EQ(Get("/default.htm"), FileAnswer("auth_first.htm"));

    // The form's body: one line, each value followed by "&".
    const std::string good = Post("type=auth&user=admin&pass=s3cret&\r\n");
    const size_t cookie = good.find("Set-Cookie: vigilo_session=");
    ASSERT_NE(cookie, std::string::npos) << good;
    const std::string cookieLine = good.substr(cookie, good.find("\r\n", cookie) + 2 - cookie);
    EXPECT_NE(cookieLine.find("; Path=/; HttpOnly; SameSite=Strict\r\n"), std::string::npos);
    EXPECT_EQ(good, FileAnswer("default.htm", cookieLine));
    // The size check pins the session value to exactly 32 characters.
    EXPECT_EQ(cookieLine.size(), std::string("Set-Cookie: vigilo_session=; Path=/; HttpOnly; "
                                             "SameSite=Strict\r\n")
                                         .size() +
                                     32);

    // A wrong password gets auth_again.htm, a body without type gets 404, and an unknown type gets
    // no reply.
    EXPECT_EQ(Post("type=auth&user=admin&pass=wrong&\r\n"), FileAnswer("auth_again.htm"));
    EXPECT_EQ(Post("user=admin&pass=s3cret&\r\n"), kNotFound);
    EXPECT_EQ(Post("type=other&user=admin&pass=s3cret&\r\n"), "");
    // A missing login page gets no answer; a missing default page a 404.
    std::filesystem::remove(m_home / "auth_again.htm");
    // These bodies end in a bare newline and are read the same as CRLF.
    EXPECT_EQ(Post("type=auth&user=admin&pass=wrong&\n"), "");
    std::filesystem::remove(m_home / "default.htm");
    EXPECT_EQ(Post("type=auth&user=admin&pass=s3cret&\n"), kNotFound);
}

TEST_F(MonitorRequestTest, PicturesNeedALoginWhileAuthorisationIsOn) {
    m_view.authEnabled = true;
    Start();
    const std::string& forbidden = CMonitorRequest::ForbiddenResponse();
    EXPECT_EQ(forbidden.substr(0, 23), "HTTP/1.0 403 Forbidden\r");
    EXPECT_EQ(Get("/camera1.jpg"), forbidden);
    EXPECT_EQ(Get("/camera1.jpg?5"), forbidden);
    // A well-formed session value that was never issued is still forbidden.
    EXPECT_EQ(Get("/camera1.jpg?5", "Cookie: vigilo_session=0123456789abcdef0123456789abcdef\r\n"),
              forbidden);
    // The remote client's pair opens them as before.
    EXPECT_EQ(Get("/camera1.jpg?5&u=admin&p=s3cret"), FileAnswer("camera1.jpg"));

    const std::string login = Post("type=auth&user=admin&pass=s3cret&\n");
    const size_t at = login.find("vigilo_session=") + 15;
    const std::string session = login.substr(at, 32);
    // The session is found even when another cookie comes before it on the line.
    const std::string cookie = "Cookie: theme=dark; vigilo_session=" + session + "\r\n";
    EXPECT_EQ(Get("/camera1.jpg?5", cookie), FileAnswer("camera1.jpg"));
    // With a session, the picture name without a query answers the raw picture bytes.
    EXPECT_EQ(Get("/camera2.jpg", cookie), TestPicture(2));
    // The page itself still asks for the login, as it always did.
    EXPECT_EQ(Get("/", cookie), FileAnswer("auth_first.htm"));

    // A new password ends the sessions.
    m_view.password = "changed";
    // Applying a new password invalidates every session issued before it.
    Apply();
    EXPECT_EQ(Get("/camera1.jpg?5", cookie), forbidden);
}

TEST_F(MonitorRequestTest, RepeatedFailuresFromOneAddressWait) {
    m_view.authEnabled = true;
    Start();
    const std::string again = FileAnswer("auth_again.htm");
    for (int i = 0; i < CLoginGuard::kFreeFailures; ++i) {
        EXPECT_EQ(Post("type=auth&user=admin&pass=guess" + std::to_string(i) + "&\n"), again);
    }
    // Now even the right password waits its second out...
    EXPECT_EQ(Post("type=auth&user=admin&pass=s3cret&\n"), again);
    // The wait also covers the remote client's pair from the same address.
    EXPECT_EQ(Get("/clientlist?u=admin&p=s3cret"),
              "Error:Incorrect user name or password.Failed to pass authorization.");
    m_clock.Advance(1000);
    // ... and is taken after it.
    EXPECT_NE(Post("type=auth&user=admin&pass=s3cret&\n").find("default page"), std::string::npos);
    // The successful login clears the failure count for 127.0.0.1.
    EXPECT_EQ(m_server->Logins().Failures("127.0.0.1"), 0);

    // The wait doubles with each failure after the fifth.
    CLoginGuard guard(m_clock);
    for (int i = 0; i < 7; ++i) {
        guard.Failed("10.0.0.9");
    }
    EXPECT_FALSE(guard.MayTry("10.0.0.9"));
    EXPECT_TRUE(guard.MayTry("10.0.0.8"));
    m_clock.Advance(3999);
    EXPECT_FALSE(guard.MayTry("10.0.0.9"));
    m_clock.Advance(1);
    EXPECT_TRUE(guard.MayTry("10.0.0.9"));
}

TEST_F(MonitorRequestTest, RequestsStayInsideTheHomeDirectory) {
    // A sibling folder "<home>-secret" sits next to the home folder and holds a default page that
    // must never be served.
    WriteTestFile(std::filesystem::path(m_home.Path()).parent_path().string() + "/" +
                      std::filesystem::path(m_home.Path()).filename().string() +
                      "-secret/default.htm",
                  "secret");
    Start();
    const std::string outside =
        "/../" + std::filesystem::path(m_home.Path()).filename().string() + "-secret/default.htm";
    EXPECT_EQ(Get(outside), kNotFound);
    EXPECT_EQ(Get("/sub/../default.htm"), kNotFound);
    EXPECT_EQ(Get("/..\\default.htm"), kNotFound);
    // The explicit length of 33 keeps the NUL byte and the text after it in the request that is
    // sent.
    EXPECT_EQ(Exchange(m_port, std::string("GET /default.htm\0/x HTTP/1.0\r\n\r\n", 33)),
              kNotFound);
    std::filesystem::remove_all(m_home.Path() + "-secret");
}

TEST_F(MonitorRequestTest, MalformedRequestsAreClosedWithoutAnswer) {
    Start();
    // A request line without a version, or with an unknown method, gets no reply; a lowercase GET
    // is accepted.
    EXPECT_EQ(Exchange(m_port, "GET /\r\n\r\n"), "");
    EXPECT_EQ(Exchange(m_port, "DELETE / HTTP/1.0\r\n\r\n"), "");
    EXPECT_EQ(Exchange(m_port, "get / HTTP/1.0\r\n\r\n"), FileAnswer("default.htm"));
    // A request line longer than 99 bytes is cut there.
    EXPECT_EQ(Exchange(m_port, "GET /camera1.jpg?" + std::string(200, '1') + " HTTP/1.0\r\n\r\n"),
              "");
    // A client that stops sending before its headers end gets nothing.
    const int fd = ConnectTo(m_port);
    SendTestBytes(fd, "GET / HTTP/1.0\r\nHost: x\r\n");
    ::shutdown(fd, SHUT_WR);
    EXPECT_EQ(ReadUntilClosed(fd), "");
    ::close(fd);
}

TEST_F(MonitorRequestTest, CurlSeesTheAnswers) {
    m_view.authEnabled = true;
    Start();
    const std::string base = "curl -s --max-time 20 http://127.0.0.1:" + std::to_string(m_port);
    EXPECT_EQ(RunCommand(base + "/default.htm"), ReadTestFile(m_home / "auth_first.htm"));
    // The list answer has no status line, so curl prints nothing under HTTP/1.x and shows the text
    // only with --http0.9.
    EXPECT_EQ(RunCommand(base + "/clientlist?x"), "");
    EXPECT_EQ(RunCommand(base + "/clientlist?x --http0.9"),
              "Error:Require user name and password.");
    EXPECT_EQ(RunCommand(base + "/camera2.jpg?9 -o /dev/null -w '%{http_code}'"), "403");

    // The login form's body, a session cookie, then the picture.
    const std::string jar = m_home / "cookies.txt";
    // The form body goes in through stdin with its trailing newline, and the cookie jar keeps the
    // session for the picture requests.
    const std::string page = RunCommand("printf 'type=auth&user=admin&pass=s3cret&\\n' | " + base +
                                        "/ -c " + jar + " --data-binary @-");
    EXPECT_EQ(page, ReadTestFile(m_home / "default.htm"));
    EXPECT_EQ(RunCommand(base + "/camera2.jpg?9 -b " + jar), TestPicture(2));
    // The picture name without a query answers raw bytes, which curl accepts only with --http0.9.
    EXPECT_EQ(RunCommand(base + "/camera2.jpg -b " + jar + " --http0.9"), TestPicture(2));
}

} // namespace
