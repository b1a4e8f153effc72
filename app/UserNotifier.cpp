/*
 * Text-only notifier: each message box becomes one line on standard error, with title and text
 * passed through EscapeForTerminal.
 */
#include "app/UserNotifier.h"

#include "base/Utf8.h"

#include <cstdio>

void CStderrNotifier::Show(const std::string& title, const std::string& text, EIcon) {
    std::fprintf(stderr, "%s: %s\n", EscapeForTerminal(title).c_str(),
                 EscapeForTerminal(text, true).c_str());
}

bool CStderrNotifier::Ask(const std::string& title, const std::string& text, bool defaultAnswer) {
    std::fprintf(stderr, "%s: %s [%s]\n", EscapeForTerminal(title).c_str(),
                 EscapeForTerminal(text, true).c_str(), defaultAnswer ? "OK" : "Cancel");
    // No input is read; the question is printed with its default in brackets, and that default is
    // returned. Show ignores the icon.
    return defaultAnswer;
}
