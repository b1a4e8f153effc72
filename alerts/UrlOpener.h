#pragma once

#include "alerts/ProcessLauncher.h"

#include <string>

// Opens a URL with the desktop's handler for it.
class CUrlOpener {
public:
    virtual ~CUrlOpener() = default;
    // True when the handler was started; whether it managed is not known.
    virtual bool Open(const std::string& url) = 0;
};

// Runs "xdg-open <url>" through the launcher (no shell).
class CXdgUrlOpener : public CUrlOpener {
public:
    explicit CXdgUrlOpener(CProcessLauncher& launcher) : m_launcher(launcher) {}
    bool Open(const std::string& url) override { return m_launcher.Launch("xdg-open", {url}); }

private:
    CProcessLauncher& m_launcher;
};

// True when the text begins with a URL scheme followed by "://"
// (letters, then letters, digits, "+", "-" or "."), or is a "mailto:" link.
bool HasUrlScheme(const std::string& text);

// The URL test's text: "http://" put in front of a text without a scheme.
std::string WithDefaultScheme(const std::string& text);
