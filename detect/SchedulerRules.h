#pragma once

#include "detect/RuleTime.h"

#include <array>
#include <ctime>
#include <string>
#include <string_view>

class CSysData;
class CTimeRuleActions;

// The events a scheduler entry may hold.
constexpr const char* kEventStartMonitoring = "Start Remote Video Monitoring";
constexpr const char* kEventStopMonitoring = "Stop Remote Video Monitoring";
constexpr const char* kEventSnapshot = "Fire Snapshot Alert";
constexpr const char* kEventVideo = "Fire Video Alert";
constexpr const char* kEventFtp = "Fire FTP Alert";
constexpr const char* kEventEmail = "Fire Email Alert";
constexpr const char* kEventUrl = "Fire URL Alert";
constexpr const char* kEventSound = "Fire Sound Alert";
constexpr const char* kEventRunExe = "Fire Run Exe Alert";
constexpr const char* kEventEnableReport = "Enable Remote Report";
constexpr const char* kEventDisableReport = "Disable Remote Report";
constexpr const char* kEventEnableControl = "Enable Remote Control";
constexpr const char* kEventDisableControl = "Disable Remote Control";

// The events the add-event dialog offers, in its order; the service switches
// are honoured in a list but not offered.
constexpr std::array<const char*, 9> kOfferedSchedulerEvents = {kEventStartMonitoring,
                                                                kEventStopMonitoring,
                                                                kEventSnapshot,
                                                                kEventVideo,
                                                                kEventFtp,
                                                                kEventEmail,
                                                                kEventUrl,
                                                                kEventSound,
                                                                kEventRunExe};

constexpr const char* kStatusReady = "Ready";
constexpr const char* kStatusEnd = "End";

// One entry: date "|" time "|" event "|" status, e.g.
// "2009-03-07|08:05|Fire Sound Alert|Ready". The status is everything after
// the third "|"; fields an entry lacks are empty.
struct SSchedulerEntry {
    std::string date;
    std::string time;
    std::string event;
    std::string status;

    static SSchedulerEntry Split(std::string_view text);
    std::string Join() const;
};

// "YYYY-MM-DD" and "HH:MM" of a local time, as entries hold them.
std::string SchedulerDate(const std::tm& local);
std::string SchedulerTime(const std::tm& local);

// Runs the entries of camera `cameraIndex` that are due now, in list order: an
// entry is due when its date is today, its time is this minute and its status
// is "ready" in any letter case. Each due entry is first rewritten to "End"
// in the live record (it never fires again, and the next store keeps it so),
// then acted on through `actions` with its log line. Returns how many entries
// were due; 0 for an index outside the camera table.
int EvaluateScheduler(CSysData& sysData, int cameraIndex, int slot, const SRuleTime& now,
                      CTimeRuleActions& actions);
