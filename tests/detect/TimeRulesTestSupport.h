#pragma once

#include "base/Clock.h"
#include "detect/RuleTime.h"
#include "detect/TimeRuleActions.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Helpers shared by the time-rule tests.

// Seconds since 1970 of a local date and time.
inline int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second = 0) {
    CManualClock clock;
    clock.SetLocal(year, month, day, hour, minute, second);
    return SRuleTime::Read(clock).seconds;
}

// "YYYY-MM-DD HH:MM:SS" of a rule time.
inline std::string Stamp(const SRuleTime& time) {
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &time.local);
    return text;
}

inline const char* KindName(EAlertKind kind) {
    static const char* const kNames[] = {"video", "snapshot", "sound", "exe",
                                         "email", "ftp",      "url"};
    return kNames[static_cast<int>(kind)];
}

// The rules fire for these two causes only.
inline const char* CauseName(EVideoKind cause) {
    return cause == EVideoKind::Period      ? "period"
           : cause == EVideoKind::Scheduler ? "scheduler"
                                            : "?";
}

// Writes down every request as one line, in order, and answers the
// monitoring messages as told.
class CRecordingActions : public CTimeRuleActions {
public:
    void Log(const std::string& text) override { calls.push_back("log " + text); }
    void FireAlert(EAlertKind kind, int slot, EVideoKind cause) override {
        calls.push_back(std::string("fire ") + KindName(kind) + " " + std::to_string(slot) + " " +
                        CauseName(cause));
    }
    long StartMonitoring(int slot) override {
        calls.push_back("start " + std::to_string(slot));
        return startResult;
    }
    long StopMonitoring(int slot) override {
        calls.push_back("stop " + std::to_string(slot));
        return stopResult;
    }
    void RefreshViews() override { calls.push_back("refresh"); }
    void SetRemoteReport(bool on) override { calls.push_back(on ? "report on" : "report off"); }
    void SetRemoteControl(bool on) override { calls.push_back(on ? "control on" : "control off"); }

    std::vector<std::string> calls;
    long startResult = 0;
    long stopResult = 0;
};
