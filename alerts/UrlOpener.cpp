#include "alerts/UrlOpener.h"

#include "base/StringUtil.h"

#include <cctype>

bool HasUrlScheme(const std::string& text) {
    if (StartsWithNoCase(text, "mailto:"))
        return true;
    std::size_t i = 0;
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            break;
        ++i;
    }
    return text.compare(i, 3, "://") == 0;
}

std::string WithDefaultScheme(const std::string& text) {
    return HasUrlScheme(text) ? text : "http://" + text;
}
