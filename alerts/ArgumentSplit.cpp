/*
 * Walks the text once, appending characters to the current argument and pushing it when a blank or
 * the end closes a word. The inWord flag, not whether current is empty, marks a word, so '' yields
 * one empty argument.
 */
#include "alerts/ArgumentSplit.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::vector<std::string> SplitArguments(const std::string& text) {
    std::vector<std::string> args;
    std::string current;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsBlank(c)) {
            if (inWord)
                args.push_back(std::move(current));
            current.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const std::size_t end = text.find('\'', i + 1);
            const std::size_t stop = end == std::string::npos ? text.size() : end;
            // Copies the characters between the quotes and leaves i on the closing quote: 'a b'
            // adds "a b". With no closing quote, i ends at the text's end.
            current.append(text, i + 1, stop - i - 1);
            i = stop;
        } else if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                const char next = i + 1 < text.size() ? text[i + 1] : '\0';
                // Before any other character a backslash stays in the argument: "a\n" gives a,
                // backslash, n.
                if (text[i] == '\\' && (next == '"' || next == '\\' || next == '$' || next == '`'))
                    ++i;
                current += text[i];
            }
        } else if (c == '\\' && i + 1 < text.size()) {
            current += text[++i];
        } else {
            current += c;
        }
    }
    if (inWord)
        args.push_back(std::move(current));
    return args;
}
