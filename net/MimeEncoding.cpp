/*
 * Turns outgoing mail text into its wire form: quoted-printable bodies, Q-encoded header words,
 * Base64 in 76-character lines, CR LF line breaks, and dot-stuffing for the DATA phase. BreakAt is
 * the single rule for what counts as a line break. The quoted-printable encoder and the normalizer
 * both use it, so CR LF, a lone LF and a lone CR are treated alike. Each function stands alone and
 * returns a new string; Base64Lines builds on Base64Encode.
 */
#include "net/MimeEncoding.h"

#include "net/Crypto.h"

#include <cstddef>

namespace {

const char kHex[] = "0123456789ABCDEF";

// Writes c as "=" followed by two uppercase hex digits, high nibble first; the byte 0xC3 gives
// "=C3".
void AppendHexEscape(std::string& out, unsigned char c) {
    out += '=';
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

// Length of the line break at position i (CR LF = 2, LF or CR = 1), or 0.
std::size_t BreakAt(std::string_view text, std::size_t i) {
    if (i >= text.size())
        return 0;
    if (text[i] == '\r')
        return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    return text[i] == '\n' ? 1 : 0;
}

} // namespace

std::string QuotedPrintableEncode(std::string_view text) {
    constexpr std::size_t kMaxLine = 76;
    std::string out;
    // Reserves an eighth extra for escapes and soft breaks; longer output simply grows the string.
    out.reserve(text.size() + text.size() / 8);
    std::size_t lineLength = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const std::size_t length = BreakAt(text, i)) {
            out += "\r\n";
            lineLength = 0;
            // Skips the LF of a CR LF pair; the loop's own increment moves past the rest.
            i += length - 1;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        // True for the last byte of the text and for a byte just before a break. Such a byte may
        // use all 76 columns, since no soft-break "=" follows it.
        const bool endsLine = i + 1 == text.size() || BreakAt(text, i + 1) != 0;
        std::string piece;
        // White space at the end of a line would be lost in transit.
        if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !endsLine))
            piece = static_cast<char>(c);
        else
            AppendHexEscape(piece, c);
        // A line that goes on needs room for the "=" of its soft break.
        const std::size_t room = endsLine ? kMaxLine : kMaxLine - 1;
        // Example: a continuing line holds 74 characters, so room is 75. An "=XX" would make 77,
        // so "=" CR LF is written first and the escape opens the next line.
        if (lineLength + piece.size() > room) {
            out += "=\r\n";
            lineLength = 0;
        }
        out += piece;
        lineLength += piece.size();
    }
    return out;
}

std::string EncodeHeaderText(std::string_view text, std::string_view charset) {
    bool ascii = true;
    for (char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 128;
    if (ascii)
        return std::string(text);
    // Letters, digits and ! * + - / stay as they are and a space becomes "_". Every other byte is
    // escaped, so "_", "=" and "?" never appear bare inside the word.
    std::string out = "=?" + std::string(charset) + "?q?";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '!' || c == '*' || c == '+' || c == '-' ||
                           c == '/';
        if (plain)
            out += ch;
        else if (c == ' ')
            out += '_';
        else
            AppendHexEscape(out, c);
    }
    return out + "?=";
}

std::string Base64Lines(std::string_view data) {
    constexpr std::size_t kLine = 76;
    const std::string encoded = Base64Encode(data);
    std::string out;
    out.reserve(encoded.size() + encoded.size() / kLine * 2);
    // Each pass copies up to 76 characters, and append clamps the last slice to what is left; CR
    // LF goes only between slices.
    for (std::size_t at = 0; at < encoded.size(); at += kLine) {
        if (at > 0)
            out += "\r\n";
        out.append(encoded, at, kLine);
    }
    return out;
}

std::string NormalizeLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const std::size_t length = BreakAt(text, i)) {
            out += "\r\n";
            i += length - 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string DotStuff(std::string_view data) {
    std::string out;
    out.reserve(data.size() + 16);
    // A line starts at the beginning of the data or after an LF, so a lone CR does not start a
    // line here.
    bool lineStart = true;
    for (char c : data) {
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = c == '\n';
    }
    return out;
}
