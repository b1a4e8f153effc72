/*
 * Case-insensitive comparison, searching and trimming for byte strings. LowerAscii folds only 'A'
 * to 'Z', so bytes at or above 0x80 compare exactly and UTF-8 text passes through unchanged.
 * EqualsNoCase is the core comparison, and StartsWithNoCase and FindNoCase build on it.
 */
#include "base/StringUtil.h"

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = LowerAscii(c);
    }
    return lower;
}

std::string Trim(std::string_view text, std::string_view chars) {
    const std::size_t first = text.find_first_not_of(chars);
    if (first == std::string_view::npos) {
        return {};
    }
    // Once some character outside chars exists, last cannot be npos and is at least first; for "
    // ab " trimmed of spaces, first is 2 and last is 3, so the result is "ab".
    const std::size_t last = text.find_last_not_of(chars);
    return std::string(text.substr(first, last - first + 1));
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::size_t FindNoCase(std::string_view text, std::string_view needle) {
    if (needle.size() > text.size()) {
        return std::string_view::npos;
    }
    // This tries every start position, each costing one EqualsNoCase over needle.size() bytes; an
    // empty needle matches at 0, even in empty text.
    for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
        if (EqualsNoCase(text.substr(i, needle.size()), needle)) {
            return i;
        }
    }
    return std::string_view::npos;
}
