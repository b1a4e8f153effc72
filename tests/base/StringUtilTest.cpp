/*
 * Checks the ASCII case and trim helpers and the UTF-8 helpers against fixed inputs, each test
 * holding one behaviour with its expected output.
 */
#include "base/StringUtil.h"
#include "base/Utf8.h"

#include <gtest/gtest.h>

TEST(StringUtilTest, CaseAndTrimming) {
    // Only ASCII letters change case; the non-ASCII Ä passes through byte for byte.
    EXPECT_EQ(ToLowerAscii("AbC-Ä Z"), "abc-Ä z");
    EXPECT_EQ(Trim("  a b  ", " "), "a b");
    EXPECT_EQ(Trim("   ", " "), "");
    // Without a character set Trim strips tabs, carriage returns and newlines as well; with " "
    // the tab at the front and the newline at the end stop it, so nothing is removed.
    EXPECT_EQ(Trim("\t x\r\n"), "x");
    EXPECT_EQ(Trim("\t x\r\n", " "), "\t x\r\n");
    EXPECT_TRUE(EqualsNoCase("Digest", "dIGEST"));
    EXPECT_FALSE(EqualsNoCase("Digest", "Digests"));
    EXPECT_TRUE(StartsWithNoCase("HTTP://host", "http://"));
    EXPECT_FALSE(StartsWithNoCase("htt", "http://"));
    // The result is a byte offset: "image/" is 6 bytes long.
    EXPECT_EQ(FindNoCase("image/JPEG; q", "jpeg"), 6u);
    EXPECT_EQ(FindNoCase("ab", "abc"), std::string_view::npos);
}

TEST(Utf8Test, CutNeverSplitsACharacter) {
    const std::string text = "a\xC3\xA4\xE2\x82\xAC"; // a, U+00E4, U+20AC
    // Each pair is {byte limit, expected prefix length}: with a limit of 2 only "a" fits, because
    // the next character needs bytes 1 and 2; a limit past the 6-byte text returns all of it.
    const std::size_t cases[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 6}, {9, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8PrefixLength(text, c[0]), c[1]) << "max " << c[0];
    }
}

TEST(Utf8Test, Utf16WithLoneSurrogatesStaysValid) {
    // "A", U+1F600 as a pair, a lone high surrogate, then a zero unit that ends the text.
    const std::string units("A\0\x3D\xD8\x00\xDE\x3D\xD8"
                            "B\0\0\0C\0",
                            14);
    const std::string text = Utf16LeToUtf8(units);
    // The high surrogate that has no partner becomes the same three bytes that the round trip
    // below puts in place of an invalid byte, and conversion stops at the zero unit, so "C" never
    // appears.
    EXPECT_EQ(text, "A\xF0\x9F\x98\x80\xEF\xBF\xBD"
                    "B");
    EXPECT_TRUE(IsValidUtf8(text));
    EXPECT_FALSE(IsValidUtf8("\xC0\x80"));     // overlong
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80")); // surrogate
    EXPECT_EQ(EncodeUtf8(DecodeUtf8("x\xFFy")), "x\xEF\xBF\xBDy");
}

TEST(Utf8Test, TerminalEscapesControlsAndBrokenBytesOnly) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"Door \xC3\xA4", "Door \xC3\xA4"}, {"\x1B[2Jgone", "\\x1b[2Jgone"},
        {"bell\a\x7F", "bell\\x07\\x7f"},   {"c1 \xC2\x9B", "c1 \\xc2\\x9b"},
        {"bad \xFF", "bad \\xff"},          {"two\nlines", "two\\x0alines"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeForTerminal(c.text), c.shown) << c.shown;
    }
    // With the second argument true a newline stays as it is, but the carriage return is still
    // escaped.
    EXPECT_EQ(EscapeForTerminal("two\nlines\r", true), "two\nlines\\x0d");
}
