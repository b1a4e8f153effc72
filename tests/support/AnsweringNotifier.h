#pragma once

// A notifier that keeps the texts of the boxes and questions it was given and
// answers every question with `answer`.
#include "app/UserNotifier.h"

#include <string>
#include <vector>

class CTextAnsweringNotifier : public CUserNotifier {
public:
    void Show(const std::string&, const std::string& text, EIcon) override {
        shown.push_back(text);
    }
    bool Ask(const std::string&, const std::string& text, bool) override {
        asked.push_back(text);
        return answer;
    }
    bool answer = true;
    std::vector<std::string> shown;
    std::vector<std::string> asked;
};
