/*
 * Strict UTF-8 decoding and encoding, plus conversion and escaping helpers built on it. DecodeOne
 * validates one sequence and is shared by IsValidUtf8, DecodeUtf8 and EscapeForTerminal, which
 * differ only in what they do on failure: IsValidUtf8 rejects the whole text, DecodeUtf8 replaces
 * the bad byte with U+FFFD, and EscapeForTerminal writes that byte as a "\xNN" escape. AppendUtf8
 * is the single encoder behind EncodeUtf8 and Utf16LeToUtf8.
 */
#include "base/Utf8.h"

namespace {

// Length of the sequence starting at lead, and its leading payload bits.
int SequenceLength(uint8_t lead, uint32_t& bits) {
    if (lead < 0x80) {
        bits = lead;
        return 1;
    }
    // Leads 0xC0 and 0xC1 are left out because they could only encode code points below 0x80,
    // which would be overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        bits = lead & 0x1F;
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        bits = lead & 0x0F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        bits = lead & 0x07;
        return 4;
    }
    return 0;
}

// Decodes one sequence at text[i]; returns its length, or 0 when invalid.
int DecodeOne(std::string_view text, std::size_t i, uint32_t& cp) {
    int length = SequenceLength(static_cast<uint8_t>(text[i]), cp);
    // A sequence cut off by the end of the text counts as invalid.
    if (length == 0 || i + length > text.size()) {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        auto c = static_cast<uint8_t>(text[i + k]);
        if ((c & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits; for E2 82 AC the bits go 0x02, then 0x82, then
        // 0x20AC.
        cp = cp << 6 | (c & 0x3F);
    }
    // Two-byte overlong forms are already excluded by the lead range, so only three- and four-byte
    // forms need the minimum check here.
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        int length = DecodeOne(text, i, cp);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        int length = DecodeOne(text, i, cp);
        // Only the bad lead byte is consumed, so decoding resumes at the next byte; a truncated E2
        // 82 at the end of the text yields two U+FFFD.
        if (length == 0) {
            cp = 0xFFFD;
            length = 1;
        }
        out += static_cast<char32_t>(cp);
        i += length;
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view codePoints) {
    std::string out;
    for (char32_t c : codePoints) {
        AppendUtf8(out, static_cast<uint32_t>(c));
    }
    return out;
}

std::string Utf16LeToUtf8(std::string_view raw) {
    std::string out;
    // An odd trailing byte cannot form a unit and is ignored.
    const std::size_t units = raw.size() / 2;
    auto unitAt = [&raw](std::size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(raw[2 * i])) |
               static_cast<uint32_t>(static_cast<uint8_t>(raw[2 * i + 1])) << 8;
    };
    for (std::size_t i = 0; i < units; ++i) {
        uint32_t unit = unitAt(i);
        if (unit == 0) {
            break;
        }
        // A high surrogate in the last unit has no partner and falls through to U+FFFD.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
            uint32_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                // For the pair D83D DE00 this gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if (unit >= 0xD800 && unit < 0xE000) {
            unit = 0xFFFD;
        }
        AppendUtf8(out, unit);
    }
    return out;
}

std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes) {
    std::size_t n = text.size() < maxBytes ? text.size() : maxBytes;
    // text[n] is the first byte after the prefix and is read only when it exists; for 61 C3 A9
    // with maxBytes 2, text[2] is a continuation byte, so n steps back to 1.
    if (n < text.size()) {
        // Step back over continuation bytes to the start of the cut character.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
            --n;
        }
    }
    return n;
}

std::string EscapeForTerminal(std::string_view text, bool keepNewlines) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto escape = [&out](uint8_t byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    for (std::size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const int length = DecodeOne(text, i, cp);
        // An undecodable byte is escaped alone, and decoding resynchronises at the following byte.
        if (length == 0) {
            escape(static_cast<uint8_t>(text[i]));
            ++i;
            continue;
        }
        // C1 controls arrive as two-byte sequences, so each of their bytes is escaped; U+0085
        // becomes "\xc2\x85".
        const bool control = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
        if (control && !(keepNewlines && cp == '\n')) {
            for (int k = 0; k < length; ++k) {
                escape(static_cast<uint8_t>(text[i + k]));
            }
        } else {
            out.append(text.substr(i, static_cast<std::size_t>(length)));
        }
        i += static_cast<std::size_t>(length);
    }
    return out;
}
