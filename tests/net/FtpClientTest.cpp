/*
 * Tests the FTP upload client against two local peers: CFtpPeer, which stores uploads under a root
 * folder, and CScriptedFtpPeer, which answers chosen commands with scripted replies and records
 * every command it receives. The format tests check PORT command building and passive-reply
 * parsing on their own. The other tests follow LogOn, then PutFile, then LogOff. After each step
 * they check the result, LastLine (the server's reply or the client's own text) and, for uploads,
 * whether active mode was given up for a passive retry. The scripted cases compare the exact
 * command sequence the client sends.
 */
#include "net/FtpClient.h"
#include "ScriptedFtpPeer.h"
#include "support/ProtocolPeers.h"
#include "support/TempFolder.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Commands = std::vector<std::string>;

// Long timeouts keep slow test machines from failing a step; the scripted data test shortens the
// data connection timeout on purpose.
SFtpOptions Patient() {
    SFtpOptions options;
    options.m_timeoutMs = 20000;
    options.m_dataConnectTimeoutMs = 20000;
    return options;
}

class FtpClientTest : public ::testing::Test {
protected:
    // One 100000-byte file is written for each test and serves as the usual upload source.
    FtpClientTest() : m_bytes(TestBinary(100000)) {
        WriteWholeFile(m_folder / "snapshot.jpg", m_bytes);
    }

    std::string Local() const { return m_folder / "snapshot.jpg"; }

    CTempFolder m_folder;
    std::string m_bytes;
};

TEST(FtpClientFormatTest, PortCommandAndPassiveReplies) {
    // The port is split into a high and a low byte: 19 × 256 + 137 = 5001.
    EXPECT_EQ(FormatPortCommand("192.168.0.10", 5001), "PORT 192,168,0,10,19,137");
    // The 227 form needs parentheses and six numbers, each byte at most 255, and the port must not
    // be 0. The 229 form takes any delimiter character repeated three times before the port and
    // once after it, and rejects a port above 65535 or only two leading delimiters. Any other
    // reply code yields no port.
    const struct {
        const char* reply;
        std::optional<int> port;
    } cases[] = {
        {"227 Entering Passive Mode (127,0,0,1,19,137).", 5001},
        {"229 Entering Extended Passive Mode (|||5001|)", 5001},
        {"229 Extended (!!!5001!)", 5001},
        {"227 Entering Passive Mode 127,0,0,1,19,137", std::nullopt},
        {"227 (127,0,0,1,300,1)", std::nullopt},
        {"227 (127,0,0,1,0,0)", std::nullopt},
        {"227 (127,0,0,1,19)", std::nullopt},
        {"229 (|||99999|)", std::nullopt},
        {"229 (||5001|)", std::nullopt},
        {"200 (127,0,0,1,19,137)", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsePassivePort(c.reply), c.port) << c.reply;
}

TEST_F(FtpClientTest, UploadsFilesByteForByte) {
    CFtpPeer peer;
    // The absolute upload path into /cam needs that folder to exist on the peer.
    std::filesystem::create_directory(peer.Root("cam"));
    WriteWholeFile(m_folder / "empty.jpg", "");
    CFtpClient client(Patient());
    ASSERT_TRUE(client.LogOn("127.0.0.1", peer.Port(), "vigilo", "secret")) << client.LastLine();
    EXPECT_TRUE(client.IsLoggedOn());
    // Expected to be 2 after the accepted logon.
    EXPECT_EQ(client.ReplyClass(), 2);

    const struct {
        std::string remote;
        std::string local;
        std::string stored;
    } uploads[] = {
        {"snapshot.jpg", Local(), peer.Root("snapshot.jpg")},
        {"/cam/Webcam5.jpg", Local(), peer.Root("cam/Webcam5.jpg")},
        {"empty.jpg", m_folder / "empty.jpg", peer.Root("empty.jpg")},
    };
    for (const auto& upload : uploads) {
        SCOPED_TRACE(upload.remote);
        ASSERT_TRUE(client.PutFile(upload.remote, upload.local)) << client.LastLine();
        // The peer accepts active mode here, so no passive retry should have happened.
        EXPECT_FALSE(client.UsedPassive());
        EXPECT_EQ(client.LastLine().substr(0, 3), "226");
        EXPECT_TRUE(std::filesystem::exists(upload.stored));
        EXPECT_EQ(ReadWholeFile(upload.stored), ReadWholeFile(upload.local));
    }
    client.LogOff();
    EXPECT_FALSE(client.IsLoggedOn());
}

// Each failure must leave a LastLine telling why, whether that is the server's reply or the
// client's own text.
TEST_F(FtpClientTest, FailuresLeaveTheirLastLine) {
    CFtpPeer peer;
    CFtpClient client(Patient());
    EXPECT_FALSE(client.LogOn("127.0.0.1", peer.Port(), "vigilo", "wrong"));
    EXPECT_EQ(client.LastLine().substr(0, 4), "530 ") << client.LastLine();
    EXPECT_FALSE(client.IsLoggedOn());

    // Nothing listens on this port, so the client reports its own line, while Detail carries the
    // system's reason.
    EXPECT_FALSE(client.LogOn("127.0.0.1", ClosedTestPort(), "vigilo", "secret"));
    EXPECT_EQ(client.LastLine(), "Cannot connect to the server.");
    EXPECT_NE(client.Detail().find("refused"), std::string::npos) << client.Detail();

    // A refused STOR ends the upload; nothing is stored.
    ASSERT_TRUE(client.LogOn("127.0.0.1", peer.Port(), "reader", "secret")) << client.LastLine();
    EXPECT_FALSE(client.PutFile("refused.jpg", Local()));
    EXPECT_EQ(client.LastLine().substr(0, 4), "550 ") << client.LastLine();
    EXPECT_FALSE(std::filesystem::exists(peer.Root("refused.jpg")));

    // A missing local file, and the logon still serves the next upload.
    ASSERT_TRUE(client.LogOn("127.0.0.1", peer.Port(), "vigilo", "secret")) << client.LastLine();
    EXPECT_FALSE(client.PutFile("gone.jpg", m_folder / "gone.jpg"));
    EXPECT_EQ(client.LastLine(), "Cannot open the local file.");
    // A directory given as the local file fails the same way as a missing file.
    EXPECT_FALSE(client.PutFile("folder.jpg", m_folder.Path()));
    EXPECT_EQ(client.LastLine(), "Cannot open the local file.");
    EXPECT_TRUE(client.PutFile("after.jpg", Local())) << client.LastLine();
    EXPECT_EQ(ReadWholeFile(peer.Root("after.jpg")), m_bytes);
    // A line break in a name would be a second command.
    EXPECT_FALSE(client.PutFile("x.jpg\r\nDELE after.jpg", Local()));
    // The injected DELE never ran, so the CR LF in the name was not sent as a second command.
    EXPECT_TRUE(std::filesystem::exists(peer.Root("after.jpg")));
}

// When the peer refuses active mode, the upload succeeds over a passive connection; with retry
// turned off, the peer's refusal becomes the last line.
TEST_F(FtpClientTest, ARefusedActiveModeIsRetriedPassively) {
    CFtpPeer peer({"--refuse-active"});
    CFtpClient client(Patient());
    ASSERT_TRUE(client.LogOn("127.0.0.1", peer.Port(), "vigilo", "secret")) << client.LastLine();
    ASSERT_TRUE(client.PutFile("snapshot.jpg", Local())) << client.LastLine();
    EXPECT_TRUE(client.UsedPassive());
    EXPECT_EQ(ReadWholeFile(peer.Root("snapshot.jpg")), m_bytes);

    SFtpOptions options = Patient();
    options.m_passiveRetry = false;
    CFtpClient activeOnly(options);
    ASSERT_TRUE(activeOnly.LogOn("127.0.0.1", peer.Port(), "vigilo", "secret"));
    EXPECT_FALSE(activeOnly.PutFile("other.jpg", Local()));
    EXPECT_EQ(activeOnly.LastLine(), "500 Active mode is not available.");
}

// Each case scripts replies to commands and lists the commands the peer must receive. A multi-line
// greeting is read to its final "220 " line, a 230 after USER skips PASS, and a 332 asks for ACCT,
// which is sent even with an empty account. In these cases QUIT is sent by LogOff only after a
// successful logon.
TEST(FtpScriptedTest, LogOnFollowsTheRepliesOfEachStep) {
    const struct {
        const char* name;
        std::string greeting;
        CScriptedFtpPeer::Script script;
        std::string account;
        bool loggedOn;
        Commands commands;
        std::string lastLine;
    } cases[] = {
        {"two-line greeting",
         "220-Welcome to the\r\n220-test server.\r\n220 Ready.\r\n",
         {},
         "",
         true,
         {"USER vigilo", "PASS secret", "QUIT"},
         "230 Logged in."},
        {"no password needed",
         "220 Ready.\r\n",
         {{"USER", {"230 Welcome."}}},
         "",
         true,
         {"USER vigilo", "QUIT"},
         "230 Welcome."},
        {"account asked for and refused",
         "220 Ready.\r\n",
         {{"PASS", {"332 Need account."}}, {"ACCT", {"332 Still need account."}}},
         "",
         false,
         {"USER vigilo", "PASS secret", "ACCT "},
         "Login failed."},
        {"account accepted",
         "220 Ready.\r\n",
         {{"PASS", {"332 Need account."}}, {"ACCT", {"230 Account ok."}}},
         "acct1",
         true,
         {"USER vigilo", "PASS secret", "ACCT acct1", "QUIT"},
         "230 Account ok."},
        {"user refused",
         "220 Ready.\r\n",
         {{"USER", {"530 Not allowed."}}},
         "",
         false,
         {"USER vigilo"},
         "530 Not allowed."},
        {"greeting refuses", "421 Too busy.\r\n", {}, "", false, {}, "421 Too busy."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedFtpPeer peer(c.greeting, c.script);
        CFtpClient client(Patient());
        EXPECT_EQ(client.LogOn("127.0.0.1", peer.Port(), "vigilo", "secret", c.account),
                  c.loggedOn);
        EXPECT_EQ(client.LastLine(), c.lastLine);
        // LogOff is called in every case, so the absence of QUIT in the failed cases is checked
        // too.
        client.LogOff();
        EXPECT_EQ(peer.Commands(), c.commands);
    }
}

// The scripted peer can refuse commands and may never connect back to the client's PORT address.
// On 425, or on a connection that never comes (the client sends ABOR and reads 426 and 226 in one
// reply), the client switches to PASV, and if PASV is refused, to EPSV. "STOR-END" scripts the
// reply sent after the data arrives.
TEST(FtpScriptedTest, DataConnectionTroubleIsRetriedPassively) {
    CTempFolder folder;
    const std::string bytes = TestBinary(20000);
    WriteWholeFile(folder / "clip.avi", bytes);
    const struct {
        const char* name;
        CScriptedFtpPeer::Script script;
        bool activeConnects;
        bool retry;
        bool stored;
        Commands commands; // after TYPE I; "PORT" and "STOR" stand for the whole line
        std::string lastLine;
    } cases[] = {
        {"stored actively", {}, true, true, true, {"PORT", "STOR"}, "226 Transfer complete."},
        {"refused store",
         {{"STOR", {"550 Permission denied."}}},
         true,
         true,
         false,
         {"PORT", "STOR"},
         "550 Permission denied."},
        {"server cannot connect",
         {{"STOR", {"425 Can't open data connection.", "150 Ok."}}},
         true,
         true,
         true,
         {"PORT", "STOR", "PASV", "STOR"},
         "226 Transfer complete."},
        {"server never connects",
         {{"ABOR", {"426 Connection closed.\r\n226 Abort successful."}}},
         false,
         true,
         true,
         {"PORT", "STOR", "ABOR", "PASV", "STOR"},
         "226 Transfer complete."},
        {"port and pasv refused",
         {{"PORT", {"500 No."}}, {"PASV", {"500 No."}}},
         true,
         true,
         true,
         {"PORT", "PASV", "EPSV", "STOR"},
         "226 Transfer complete."},
        {"no retry wanted", {{"PORT", {"500 No."}}}, true, false, false, {"PORT"}, "500 No."},
        {"transfer failed",
         {{"STOR-END", {"451 Disk full."}}},
         true,
         true,
         false,
         {"PORT", "STOR"},
         "451 Disk full."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedFtpPeer peer("220 Ready.\r\n", c.script, c.activeConnects);
        SFtpOptions options = Patient();
        // A 300 ms wait for the data connection lets the "server never connects" case give up
        // quickly.
        options.m_dataConnectTimeoutMs = 300;
        options.m_passiveRetry = c.retry;
        CFtpClient client(options);
        ASSERT_TRUE(client.LogOn("127.0.0.1", peer.Port(), "vigilo", "secret"));
        EXPECT_EQ(client.PutFile("clip.avi", folder / "clip.avi"), c.stored);
        EXPECT_EQ(client.LastLine(), c.lastLine);
        client.LogOff();

        // The logon commands and the final QUIT are checked first, then cut away so that only the
        // transfer commands remain.
        Commands commands = peer.Commands();
        ASSERT_GE(commands.size(), 4u);
        EXPECT_EQ(Commands(commands.begin(), commands.begin() + 3),
                  (Commands{"USER vigilo", "PASS secret", "TYPE I"}));
        EXPECT_EQ(commands.back(), "QUIT");
        commands = Commands(commands.begin() + 3, commands.end() - 1);
        for (std::string& command : commands) {
            // The PORT line carries a port chosen at run time, so only its command name is kept.
            if (command.rfind("PORT 127,0,0,1,", 0) == 0)
                command = "PORT";
            if (command == "STOR clip.avi")
                command = "STOR";
        }
        EXPECT_EQ(commands, c.commands);
        // The bytes reach the peer whenever the data moved. That includes the 451 case, where the
        // refusal comes after the transfer; after a 5xx refusal or no retry, nothing is sent.
        EXPECT_EQ(peer.Data(), c.stored || c.lastLine[0] == '4' ? bytes : "");
    }
}

} // namespace
