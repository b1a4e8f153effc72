/*
 * Drives the SMTP client against a local mail-server peer whose recorded sessions expose a
 * transcript, the raw message and a parsed JSON summary. The tests then check what arrived: the
 * alert message with each login method, recipients and encoded header words, refused logins,
 * STARTTLS and implicit TLS with verified certificates, and failures that must end within a reply
 * timeout. A test that connects several times to one peer reads session n after its n-th
 * connection. The fixture writes a 100000-byte test binary into a per-test temporary folder to
 * serve as the attachment.
 */
#include "net/SMTPConnection.h"
#include "TestPki.h"
#include "base/Clock.h"
#include "net/Crypto.h"
#include "support/ProtocolPeers.h"
#include "support/TempFolder.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

SSMTPOptions Patient() {
    SSMTPOptions options;
    // Timeouts of 20 seconds keep a slow test machine from failing a connect or a reply wait. The
    // fixed local host name makes the expected HELO and EHLO greetings predictable.
    options.m_replyTimeoutMs = 20000;
    options.m_connectTimeoutMs = 20000;
    options.m_localHostName = "vigilo-test";
    return options;
}

class SMTPConnectionTest : public ::testing::Test {
protected:
    SMTPConnectionTest() {
        // The bytes are kept in m_snapshot so the attachment the peer saves can be compared byte
        // for byte.
        m_snapshot = TestBinary(100000);
        WriteWholeFile(m_folder / "snapshot.jpg", m_snapshot);
    }

    // The message an alert job sends.
    SSMTPMessage AlertMessage() const {
        SSMTPMessage message;
        message.m_from = {"", "cam@vigilo.test"};
        // The input is separated by semicolons; the peer is expected to report the To header with
        // commas between entries.
        ParseAddressList("Alice <alice@example.test>; bob@example.test", message.m_to);
        message.m_replyTo = {"", "alice@example.test"};
        message.m_subject = "Email From Vigilo 10.1";
        // The body has a line starting with a period and a lone period, so the client must
        // dot-stuff them on the wire. CRLF breaks arrive as LF in the parsed body, which also
        // gains a final line break.
        message.AddText("Motion at the door.\r\n.x\r\n.\r\nEnd", "utf-8");
        message.AddAttachment(m_folder / "snapshot.jpg");
        return message;
    }

    void ExpectAlertMessage(const Json& got) const {
        ASSERT_TRUE(got.is_object()) << "no message arrived";
        EXPECT_EQ(got["mail_from"], "cam@vigilo.test");
        // Envelope recipients follow the To list in order, without display names.
        EXPECT_EQ(got["rcpt_tos"], Json({"alice@example.test", "bob@example.test"}));
        EXPECT_EQ(got["from"], "cam@vigilo.test");
        EXPECT_EQ(got["to"], "Alice <alice@example.test>, bob@example.test");
        EXPECT_EQ(got["reply_to"], "alice@example.test");
        EXPECT_EQ(got["subject"], "Email From Vigilo 10.1");
        EXPECT_EQ(got["x_mailer"], "CSMTPConnection v2.17");
        EXPECT_EQ(got["body"], "Motion at the door.\n.x\n.\nEnd\n");
        ASSERT_EQ(got["attachments"].size(), 1u);
        EXPECT_EQ(got["attachments"][0]["filename"], "snapshot.jpg");
        EXPECT_EQ(ReadWholeFile(got["attachments"][0]["path"]), m_snapshot);
    }

    CTempFolder m_folder;
    std::string m_snapshot;
};

TEST_F(SMTPConnectionTest, SendsTheAlertMessageWithEachLoginMethod) {
    CSmtpPeer peer;
    CManualClock clock;
    const struct {
        ESMTPAuth auth;
        const char* dialogue; // what the client says, in order
    } cases[] = {
        {ESMTPAuth::None, "HELO vigilo-test\r\nMAIL FROM:<cam@vigilo.test>\r\n"},
        {ESMTPAuth::CramMd5, "EHLO vigilo-test\r\nAUTH CRAM-MD5\r\n"},
        {ESMTPAuth::Login, "EHLO vigilo-test\r\nAUTH LOGIN\r\ndmlnaWxv\r\nc2VjcmV0\r\n"},
        // aiosmtpd, like most servers, refuses "AUTH LOGIN PLAIN"; PLAIN follows.
        {ESMTPAuth::LoginPlain,
         "EHLO vigilo-test\r\nAUTH LOGIN PLAIN\r\nAUTH PLAIN AHZpZ2lsbwBzZWNyZXQ=\r\n"},
    };
    // One peer serves all four cases, so the session number equals the case number.
    int session = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.auth));
        ++session;
        SSMTPOptions options = Patient();
        // Sharing the manual clock lets the expected Date header be computed from the same time
        // the client used.
        options.m_clock = &clock;
        CSMTPConnection connection(options);
        ASSERT_TRUE(connection.Connect("127.0.0.1", c.auth, "vigilo", "secret", peer.Port()))
            << connection.LastError();
        EXPECT_TRUE(connection.IsConnected());
        EXPECT_FALSE(connection.IsTls());
        ASSERT_TRUE(connection.SendMessage(AlertMessage())) << connection.LastError();
        EXPECT_EQ(connection.LastReplyCode(), 250);
        connection.Disconnect();

        const Json got = peer.Message(session);
        ExpectAlertMessage(got);
        // Anonymous sessions report a null login, and the others report the user name.
        EXPECT_EQ(got["login"], c.auth == ESMTPAuth::None ? Json() : Json("vigilo"));
        EXPECT_EQ(got["date"], FormatMailDate(clock.LocalTime()));
        const std::string transcript = peer.Transcript(session);
        EXPECT_NE(transcript.find(c.dialogue), std::string::npos) << transcript;
        // With no login method the client greets with HELO only, never trying EHLO first.
        if (c.auth == ESMTPAuth::None) {
            EXPECT_EQ(transcript.find("EHLO"), std::string::npos) << transcript;
        }
        // Dot-stuffed on the wire, whole on arrival.
        EXPECT_NE(transcript.find("\r\n..x\r\n..\r\nEnd"), std::string::npos);
    }
}

TEST_F(SMTPConnectionTest, RecipientsAndHeaderWords) {
    CSmtpPeer peer;
    SSMTPOptions options = Patient();
    // "auto" makes the client greet with the machine's host name, which is checked against
    // gethostname at the end.
    options.m_localHostName = "auto";
    CSMTPConnection connection(options);
    ASSERT_TRUE(connection.Connect("localhost", ESMTPAuth::Login, "vigilo", "secret", peer.Port()))
        << connection.LastError();
    SSMTPMessage message;
    message.m_from = {"Cam\xE9ra", "cam@vigilo.test"};
    message.m_to = {{"", "to@example.test"}};
    message.m_cc = {{"", "cc@example.test"}};
    message.m_bcc = {{"", "hidden@example.test"}};
    message.m_subject = "Caf\xE9";
    message.AddText("caf\xE9", "iso-8859-1");
    ASSERT_TRUE(connection.SendMessage(message)) << connection.LastError();
    connection.Disconnect();

    const Json got = peer.Message(1);
    ASSERT_TRUE(got.is_object());
    // Cc and Bcc addresses join the envelope after To in that order, while the raw-message check
    // below shows Bcc never appears in the message itself.
    EXPECT_EQ(got["rcpt_tos"], Json({"to@example.test", "cc@example.test", "hidden@example.test"}));
    // The peer converts the ISO-8859-1 encoded words to UTF-8, so the expected bytes differ from
    // the ones given.
    EXPECT_EQ(got["subject"], "Caf\xC3\xA9");
    EXPECT_EQ(got["from"], "Cam\xC3\xA9ra <cam@vigilo.test>");
    EXPECT_EQ(got["cc"], "cc@example.test");
    EXPECT_EQ(got["body"], "caf\xC3\xA9\n");
    const std::string raw = peer.RawMessage(1);
    EXPECT_NE(raw.find("Subject: =?iso-8859-1?q?Caf=E9?=\r\n"), std::string::npos) << raw;
    EXPECT_EQ(raw.find("hidden"), std::string::npos) << raw;

    char host[256] = "";
    // One byte is held back so the buffer still ends in a null even if gethostname fills the rest.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    // rfind with position 0 tests only that the transcript begins with this greeting.
    EXPECT_EQ(peer.Transcript(1).rfind("EHLO " + std::string(host) + "\r\n", 0), 0u);
}

TEST_F(SMTPConnectionTest, RefusedLoginsEndTheConnection) {
    CSmtpPeer peer;
    CSmtpPeer stockPrompts({"--stock-prompts"});
    CSMTPConnection connection(Patient());

    EXPECT_FALSE(connection.Connect("127.0.0.1", ESMTPAuth::Login, "vigilo", "wrong", peer.Port()));
    // After a 535 reply the client sets no user notice and stays disconnected, so the following
    // SendMessage fails instead of sending.
    EXPECT_NE(connection.LastError().find("535"), std::string::npos) << connection.LastError();
    EXPECT_EQ(connection.UserNotice(), "");
    EXPECT_FALSE(connection.IsConnected());
    EXPECT_FALSE(connection.SendMessage(AlertMessage()));

    EXPECT_FALSE(
        connection.Connect("127.0.0.1", ESMTPAuth::CramMd5, "vigilo", "wrong", peer.Port()));
    EXPECT_NE(connection.LastError().find("535"), std::string::npos) << connection.LastError();

    // A first prompt other than "Username:" ends the login before the user
    // name goes out.
    EXPECT_FALSE(
        connection.Connect("127.0.0.1", ESMTPAuth::Login, "vigilo", "secret", stockPrompts.Port()));
    // The error names the prompt the client expected. The transcript shows AUTH LOGIN went out but
    // the encoded user name did not.
    EXPECT_NE(connection.LastError().find("User Name"), std::string::npos)
        << connection.LastError();
    const std::string transcript = stockPrompts.Transcript(1);
    EXPECT_NE(transcript.find("AUTH LOGIN\r\n"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find(Base64Encode("vigilo")), std::string::npos) << transcript;
}

TEST_F(SMTPConnectionTest, StartTlsWhenOfferedWithAVerifiedCertificate) {
    const CTestPki& pki = CTestPki::Get();
    ::setenv("SSL_CERT_FILE", pki.CaFile().c_str(), 1);
    // The good certificate is signed by the test CA that SSL_CERT_FILE names above, so it verifies
    // for both hosts tried below.
    CSmtpPeer peer({"--tls", "starttls", "--cert", pki.Cert("good"), "--key", pki.Key("good")});
    int session = 0;
    // An IP literal and a host name are both tried, so the certificate must match each kind of
    // identity.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        ++session;
        CSMTPConnection connection(Patient());
        ASSERT_TRUE(connection.Connect(host, ESMTPAuth::Login, "vigilo", "secret", peer.Port()))
            << connection.LastError();
        EXPECT_TRUE(connection.IsTls());
        ASSERT_TRUE(connection.SendMessage(AlertMessage())) << connection.LastError();
        connection.Disconnect();
        const Json got = peer.Message(session);
        ExpectAlertMessage(got);
        EXPECT_EQ(got["tls"], true);
        // After the switch the client greets again and only then logs in.
        EXPECT_EQ(peer.Transcript(session).rfind(
                      "EHLO vigilo-test\r\nSTARTTLS\r\nEHLO vigilo-test\r\nAUTH LOGIN\r\n", 0),
                  0u)
            << peer.Transcript(session);
    }

    // With m_tls set to Implicit the handshake starts right after connecting, with no STARTTLS
    // step.
    CSmtpPeer implicit({"--tls", "implicit", "--cert", pki.Cert("good"), "--key", pki.Key("good")});
    SSMTPOptions options = Patient();
    options.m_tls = ESMTPTls::Implicit;
    CSMTPConnection connection(options);
    ASSERT_TRUE(
        connection.Connect("127.0.0.1", ESMTPAuth::CramMd5, "vigilo", "secret", implicit.Port()))
        << connection.LastError();
    ASSERT_TRUE(connection.SendMessage(AlertMessage())) << connection.LastError();
    EXPECT_EQ(implicit.Message(1)["tls"], true);
}

TEST_F(SMTPConnectionTest, CertificatesThatDoNotVerifyFailTheConnection) {
    const CTestPki& pki = CTestPki::Get();
    ::setenv("SSL_CERT_FILE", pki.CaFile().c_str(), 1);
    // One certificate is not signed by the test CA, and the other does not name 127.0.0.1. Each
    // expected reason is text the error must contain.
    const struct {
        const char* cert;
        const char* reason;
    } cases[] = {
        {"untrusted", "unable to get local issuer certificate"},
        {"othername", "IP address mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cert);
        CSmtpPeer peer({"--tls", "starttls", "--cert", pki.Cert(c.cert), "--key", pki.Key(c.cert)});
        CSMTPConnection connection(Patient());
        EXPECT_FALSE(
            connection.Connect("127.0.0.1", ESMTPAuth::Login, "vigilo", "secret", peer.Port()));
        EXPECT_FALSE(connection.IsConnected());
        EXPECT_EQ(connection.UserNotice(), "Failed to connect with the SMTP server");
        EXPECT_NE(connection.LastError().find("certificate"), std::string::npos)
            << connection.LastError();
        EXPECT_NE(connection.LastError().find(c.reason), std::string::npos)
            << connection.LastError();
        // The transcript part selected by the STARTTLS marker must hold no AUTH, so no credentials
        // follow a handshake that failed to verify.
        EXPECT_EQ(peer.Transcript(1, "STARTTLS\r\n").find("AUTH"), std::string::npos);
    }
}

TEST_F(SMTPConnectionTest, FailuresEndWithinTheTimeOutAndSayWhy) {
    CSMTPConnection connection(Patient());
    EXPECT_FALSE(connection.Connect("127.0.0.1", ESMTPAuth::None, "", "", ClosedTestPort()));
    EXPECT_EQ(connection.UserNotice(), "Failed to connect with the SMTP server");
    // The expected "Connection refused" text shows that nothing listens on that port.
    EXPECT_NE(connection.LastError().find("Connection refused"), std::string::npos)
        << connection.LastError();

    // An unreadable attachment stops the message before the server sees it.
    CSmtpPeer peer;
    // The same connection object is reused after its failed Connect.
    ASSERT_TRUE(connection.Connect("127.0.0.1", ESMTPAuth::None, "", "", peer.Port()));
    SSMTPMessage message = AlertMessage();
    message.m_parts.back().m_filePath = m_folder / "gone.jpg";
    EXPECT_FALSE(connection.SendMessage(message));
    EXPECT_NE(connection.LastError().find("gone.jpg"), std::string::npos) << connection.LastError();
    // So do addresses that would break out of the command.
    message = AlertMessage();
    // Written out, the CRLF inside this address would start a second RCPT command. The transcript
    // check below shows MAIL FROM never went out for either rejected message.
    message.m_bcc = {{"", "x@example.test>\r\nRCPT TO:<y@example.test"}};
    EXPECT_FALSE(connection.SendMessage(message));
    connection.Disconnect();
    EXPECT_EQ(peer.Transcript(1).find("MAIL FROM"), std::string::npos) << peer.Transcript(1);

    // A server that stops answering.
    CSmtpPeer stalled({"--stall-data"});
    SSMTPOptions options = Patient();
    // A 300 ms reply limit against a peer that stalls after DATA. The 10 s bound leaves room for a
    // slow machine but fails a client that waits for its 20 s connect limit or longer, and the
    // error gives 300 ms as 0.3 s.
    options.m_replyTimeoutMs = 300;
    CSMTPConnection impatient(options);
    ASSERT_TRUE(impatient.Connect("127.0.0.1", ESMTPAuth::None, "", "", stalled.Port()))
        << impatient.LastError();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(impatient.SendMessage(AlertMessage()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(impatient.LastError(), "The SMTP server did not answer the message within 0.3 s.");
}

} // namespace
