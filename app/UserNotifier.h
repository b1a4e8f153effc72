#pragma once

#include <string>

// Message boxes have one interface: the GUI shows them as dialogs, a headless run
// prints them. Questions answered headless take their default answer.
class CUserNotifier {
public:
    enum class EIcon { Information, Warning, Error, Question };

    virtual ~CUserNotifier() = default;

    virtual void Show(const std::string& title, const std::string& text, EIcon icon) = 0;
    // Returns true for OK / Yes.
    virtual bool Ask(const std::string& title, const std::string& text, bool defaultAnswer) = 0;
};

// Prints title and text to standard error; questions get their default answer.
class CStderrNotifier : public CUserNotifier {
public:
    void Show(const std::string& title, const std::string& text, EIcon icon) override;
    bool Ask(const std::string& title, const std::string& text, bool defaultAnswer) override;
};
