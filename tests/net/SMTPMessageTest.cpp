/*
 * Tests the parts that build a mail message without a network: parsing address lists into name and
 * address pairs, formatting the Date header from a broken-down time and its UTC offset, and
 * composing whole messages with ComposeMessage, checked byte for byte. The composed cases cover a
 * multipart alert with a base64 attachment, plain and single-part MIME messages with Cc, encoded
 * header words and extra header lines, and attachments whose names need quoting or whose files are
 * missing.
 */
#include "net/SMTPMessage.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SMTPMessageTest, ParsesAddressLists) {
    // Semicolons and commas both separate entries, and empty entries are skipped. An unclosed
    // angle bracket still yields its address, empty brackets give no entry, and a stray ">" makes
    // the whole list invalid.
    const struct {
        std::string text;
        bool valid;
        std::vector<std::pair<std::string, std::string>> addresses;
    } cases[] = {
        {"", true, {}},
        {"alice@example.test", true, {{"", "alice@example.test"}}},
        {" Alice Smith <alice@example.test> ; bob@example.test,, ",
         true,
         {{"Alice Smith", "alice@example.test"}, {"", "bob@example.test"}}},
        {"Ann <ann@example.test", true, {{"Ann", "ann@example.test"}}},
        {"Nobody <>, <  >", true, {}},
        {"a@example.test, x> Name <n@example.test>", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // found starts with a stale entry, so each case shows the parser replaces the vector
        // rather than appending to it, even in the invalid case, which leaves it empty.
        std::vector<SSMTPAddress> found = {{"stale", "stale@example.test"}};
        EXPECT_EQ(ParseAddressList(c.text, found), c.valid);
        ASSERT_EQ(found.size(), c.addresses.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].m_name, c.addresses[i].first);
            EXPECT_EQ(found[i].m_address, c.addresses[i].second);
        }
    }
    EXPECT_EQ((SSMTPAddress{"Ann", "ann@example.test"}).Format(), "Ann <ann@example.test>");
    EXPECT_EQ((SSMTPAddress{"", "ann@example.test"}).Format(), "ann@example.test");
}

TEST(SMTPMessageTest, DateIsEnglishWithTheOffsetFromUtc) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so these fields mean 5 March 2011. tm_wday is
    // set to 6 to match that Saturday.
    t.tm_year = 111;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_wday = 6;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 2;
    for (const auto& [offset, text] : {std::pair<long, const char*>{8 * 3600, "+0800"},
                                       {-(5 * 3600 + 30 * 60), "-0530"},
                                       {0, "+0000"}}) {
        // tm_gmtoff holds seconds east of UTC: -(5*3600 + 30*60) = -19800 prints as -0530.
        t.tm_gmtoff = offset;
        EXPECT_EQ(FormatMailDate(t), std::string("Sat, 05 Mar 2011 09:07:02 ") + text);
    }
}

TEST(SMTPMessageTest, ComposesTheAlertMessageByteForByte) {
    CTempFolder folder;
    WriteWholeFile(folder / "Webcam1.jpg", std::string("\x00\x01\x02\xff", 4));
    SSMTPMessage message;
    message.m_from = {"", "cam@example.test"};
    ParseAddressList("a@example.test; Bob <b@example.test>", message.m_to);
    message.m_replyTo = {"", "a@example.test"};
    message.m_subject = "Email From Vigilo 10.1";
    message.AddText("Line one\r\n.x\r\nCaf\xC3\xA9", "utf-8");
    message.AddAttachment(folder / "Webcam1.jpg");
    // A fixed boundary replaces the random one so the output can be compared exactly.
    message.m_boundary = "=_B0";

    std::string data;
    std::string error;
    // The date is passed in as text, so composing needs no clock.
    ASSERT_TRUE(ComposeMessage(message, "Sat, 05 Mar 2011 09:07:02 +0800", data, error)) << error;
    // The text part ends with CRLF and then a blank line before the next boundary. The closing
    // boundary carries no trailing line break.
    EXPECT_EQ(data, "From: cam@example.test\r\n"
                    "To: a@example.test,Bob <b@example.test>\r\n"
                    "Subject: Email From Vigilo 10.1\r\n"
                    "Date: Sat, 05 Mar 2011 09:07:02 +0800\r\n"
                    "X-Mailer: CSMTPConnection v2.17\r\n"
                    "MIME-Version: 1.0\r\n"
                    "Content-Type: multipart/mixed; boundary=\"=_B0\"\r\n"
                    "Content-Transfer-Encoding: quoted-printable\r\n"
                    "Reply-To: a@example.test\r\n"
                    "\r\n"
                    "This is a multi-part message in MIME format\r\n"
                    "--=_B0\r\n"
                    "Content-Type: text/plain; charset=utf-8\r\n"
                    "Content-Transfer-Encoding: quoted-printable\r\n"
                    "\r\n"
                    "Line one\r\n.x\r\nCaf=C3=A9\r\n"
                    "\r\n"
                    "--=_B0\r\n"
                    "Content-Type: application/octet-stream; charset=utf-8; name=Webcam1.jpg\r\n"
                    "Content-Transfer-Encoding: base64\r\n"
                    "Content-Disposition: attachment; filename=Webcam1.jpg\r\n"
                    "\r\n"
                    "AAEC/w==\r\n"
                    "--=_B0--");
}

TEST(SMTPMessageTest, ComposesAPlainMessageWithCcEncodedWordsAndExtraLines) {
    SSMTPMessage message;
    message.m_from = {"Cam\xE9ra", "cam@example.test"};
    message.m_to = {{"", "a@example.test"}};
    message.m_cc = {{"", "c@example.test"}, {"", "d@example.test"}};
    // A line break in a configured text must not start a header of its own.
    message.m_subject = "Caf\xE9\r\nBcc: evil@example.test";
    // The LF becomes CRLF and "=" is escaped, but the lone final period is not stuffed while
    // composing.
    message.AddText("x = 1\n.", "iso-8859-1");
    message.m_extraHeaders = {"X-Priority: 1", "X-Camera: 5"};

    std::string data;
    std::string error;
    // With m_mime unset and one part, no MIME-Version or Content-Type header is written, and the
    // extra lines follow Content-Transfer-Encoding.
    ASSERT_TRUE(ComposeMessage(message, "D", data, error));
    // The CRLF in the subject becomes two underscores inside the encoded word, and ":", "@" and
    // "." are escaped, so no separate Bcc header can form.
    EXPECT_EQ(data, "From: =?iso-8859-1?q?Cam=E9ra?= <cam@example.test>\r\n"
                    "To: a@example.test\r\n"
                    "Cc: c@example.test,d@example.test\r\n"
                    "Subject: =?iso-8859-1?q?Caf=E9__Bcc=3A_evil=40example=2Etest?=\r\n"
                    "Date: D\r\n"
                    "X-Mailer: CSMTPConnection v2.17\r\n"
                    "Content-Transfer-Encoding: quoted-printable\r\n"
                    "X-Priority: 1\r\nX-Camera: 5\r\n"
                    "\r\n"
                    "x =3D 1\r\n.");

    // The same as a single-part MIME message.
    message.m_mime = true;
    message.m_extraHeaders.clear();
    ASSERT_TRUE(ComposeMessage(message, "D", data, error));
    EXPECT_NE(data.find("X-Mailer: CSMTPConnection v2.17\r\nMIME-Version: 1.0\r\n"
                        "Content-Type: text/plain; charset=iso-8859-1\r\n"
                        "Content-Transfer-Encoding: quoted-printable\r\n\r\nx =3D 1\r\n."),
              std::string::npos)
        << data;
}

TEST(SMTPMessageTest, AttachmentNamesAreQuotedWhenTheyMustBe) {
    CTempFolder folder;
    WriteWholeFile(folder / "clip 1;a.avi", "x");
    SSMTPMessage message;
    message.AddText("", "utf-8");
    message.AddAttachment(folder / "clip 1;a.avi");
    message.AddAttachment(folder / "missing.avi");
    std::string data;
    std::string error;
    // Composing reads each attachment file, so the missing one fails the whole message and its
    // path appears in the error.
    EXPECT_FALSE(ComposeMessage(message, "D", data, error));
    EXPECT_NE(error.find(folder / "missing.avi"), std::string::npos) << error;

    message.m_parts.pop_back();
    ASSERT_TRUE(ComposeMessage(message, "D", data, error)) << error;
    // The space and semicolon in the name force quotes in both the name and filename parameters.
    EXPECT_NE(data.find("; name=\"clip 1;a.avi\"\r\n"), std::string::npos) << data;
    EXPECT_NE(data.find("filename=\"clip 1;a.avi\"\r\n"), std::string::npos) << data;
    // A random boundary that no encoded content can hold.
    EXPECT_NE(data.find("boundary=\"=_"), std::string::npos) << data;
}

} // namespace
