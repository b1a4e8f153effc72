/*
 * Checks the MIME encoders against exact expected text: quoted-printable with its 76-character
 * line limit, header text that becomes one q-encoded word only when it holds non-ASCII bytes,
 * base64 split into 76-character lines, and dot-stuffing with line-break normalization. A local
 * quoted-printable reader decodes the encoder's output, so a long varied text can be checked by
 * round trip instead of by a fixed expected string.
 */
#include "net/MimeEncoding.h"
#include "net/Crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads quoted-printable back, as a mail reader does.
std::string QuotedPrintableDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (text.compare(i, 3, "=\r\n") == 0) {
            i += 2;
        } else {
            // Any other "=" takes the next two characters as a hex byte, so "=3D" gives "=", and i
            // then skips those two characters.
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

TEST(MimeEncodingTest, QuotedPrintableKeepsTextAndLineLimits) {
    // Each case pairs an input with its exact encoding. The last two pin the line limit: 76
    // characters pass unchanged, while 77 break after 75, so the soft-break "=" brings that line
    // to exactly 76.
    const struct {
        std::string text;
        std::string encoded;
    } cases[] = {
        {"", ""},
        {"Motion at the door.", "Motion at the door."},
        {"a=b", "a=3Db"},
        {"Caf\xE9", "Caf=E9"},
        // White space that ends a line would be dropped on the way.
        {"tail \r\nnext\t", "tail=20\r\nnext=09"},
        {"one\ntwo\rthree", "one\r\ntwo\r\nthree"},
        {std::string(76, 'a'), std::string(76, 'a')},
        {std::string(77, 'a'), std::string(75, 'a') + "=\r\naa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QuotedPrintableEncode(c.text), c.encoded);
    }

    // Long lines of escapes: no line over 76, no escape cut by a soft break.
    std::string text;
    for (int i = 0; i < 600; ++i)
        text += static_cast<char>(i % 7 == 0 ? '\n' : (i * 37) % 256);
    const std::string encoded = QuotedPrintableEncode(text);
    std::size_t start = 0;
    for (std::size_t end; (end = encoded.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        EXPECT_LE(end - start, 76u) << encoded.substr(start, end - start);
    }
    EXPECT_EQ(QuotedPrintableDecode(encoded), NormalizeLineBreaks(text));
}

TEST(MimeEncodingTest, HeaderTextBecomesOneEncodedWordOnlyWhenNotAscii) {
    EXPECT_EQ(EncodeHeaderText("Email From Vigilo 10.1", "utf-8"), "Email From Vigilo 10.1");
    EXPECT_EQ(EncodeHeaderText("Caf\xE9 au lait", "iso-8859-1"), "=?iso-8859-1?q?Caf=E9_au_lait?=");
    EXPECT_EQ(EncodeHeaderText("a=b?_\"\xC3\xA9", "utf-8"), "=?utf-8?q?a=3Db=3F=5F=22=C3=A9?=");
}

TEST(MimeEncodingTest, Base64LinesAreAtMost76Characters) {
    // 57 input bytes make exactly 76 base64 characters, one full line, so 57 and 58 test the edge
    // where a second line first appears.
    for (std::size_t size : {0u, 1u, 57u, 58u, 1000u}) {
        const std::string data(size, '\xA5');
        const std::string lines = Base64Lines(data);
        std::string joined;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = lines.find("\r\n", start);
            const std::string line = lines.substr(start, end - start);
            EXPECT_LE(line.size(), 76u);
            joined += line;
            if (end == std::string::npos)
                break;
            EXPECT_EQ(line.size(), 76u);
            start = end + 2;
        }
        EXPECT_EQ(Base64Decode(joined), data) << size;
    }
}

TEST(MimeEncodingTest, DotStuffingDoublesALeadingPeriod) {
    // Only a period at the start of the text or right after CRLF is doubled. The trailing one in
    // "z." stays single.
    EXPECT_EQ(DotStuff(".x\r\n..y\r\nz.\r\n.\r\n."), "..x\r\n...y\r\nz.\r\n..\r\n..");
    EXPECT_EQ(DotStuff("no dots\r\n"), "no dots\r\n");
    EXPECT_EQ(NormalizeLineBreaks("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd");
}

} // namespace
