/*
 * Runs a camera's scheduler entries. Each entry is a text of date, time, event and status
 * separated by bars. An entry is due when its date and time equal the current local minute as text
 * and its status reads "ready" in any letter case. EvaluateScheduler walks a copy of the list and,
 * for each due entry, first writes kStatusEnd into its status in the live list, then hands the
 * event to Act. Act logs and fires an alert, or starts or stops monitoring, or switches a remote
 * service, through CTimeRuleActions.
 */
#include "detect/SchedulerRules.h"

#include "base/StringUtil.h"
#include "config/SysData.h"
#include "detect/AlertKind.h"
#include "detect/TimeRuleActions.h"

#include <cstdio>
#include <vector>

namespace {

// The common log head, used by every alert line except the e-mail one.
constexpr const char* kFire = "[Scheduler Fire] ";

// Maps an event name to its alert kind and to the log text written around the camera's name.
struct SFireEvent {
    const char* event;
    EAlertKind kind;
    const char* head; // before the camera's name
    const char* text; // after it
};

// The alert events and their lines. The e-mail line alone is written with a
// lower-case "fire"; readers of the log match it as it is.
constexpr SFireEvent kFireEvents[] = {
    {kEventEmail, EAlertKind::Email, "[Scheduler fire] ", "- Starts the sending email alert."},
    {kEventFtp, EAlertKind::Ftp, kFire, "- Starts the ftp upload alert."},
    {kEventUrl, EAlertKind::Url, kFire, "- Starts the opening URL alert."},
    {kEventSound, EAlertKind::Sound, kFire, "- Starts the playing sound alert."},
    {kEventRunExe, EAlertKind::RunExe, kFire, "- Starts the running EXE alert."},
    {kEventSnapshot, EAlertKind::Snapshot, kFire, "- Starts the taking snapshots alert."},
    {kEventVideo, EAlertKind::Video, kFire, "- Starts the recording video alert."},
};

void Act(const std::string& event, const std::string& name, int slot, bool monitoringEnabled,
         CTimeRuleActions& actions) {
    // The first matching alert event logs, fires and returns, so the service events below are not
    // checked.
    for (const SFireEvent& fire : kFireEvents) {
        if (event == fire.event) {
            actions.Log(fire.head + name + fire.text);
            actions.FireAlert(fire.kind, slot, EVideoKind::Scheduler);
            return;
        }
    }
    // The events handled from here on start their log lines with the common head; an event that
    // matches none of them does nothing and writes no log line.
    const std::string head = kFire + name;
    if (event == kEventStartMonitoring) {
        // Switched off in the monitoring settings: the entry ends silently.
        if (!monitoringEnabled) {
            return;
        }
        // A result of 0 means success; only then are the views refreshed before the line is
        // logged.
        if (actions.StartMonitoring(slot) == 0) {
            actions.RefreshViews();
            actions.Log(head + "- Starts Remote Video Monitoring");
        } else {
            actions.Log(head + "- Failed to start Remote Video Monitoring.Because it is disable "
                               "by Remote Video Monitoring Setting.");
        }
    } else if (event == kEventStopMonitoring) {
        if (actions.StopMonitoring(slot) == 0) {
            actions.RefreshViews();
            actions.Log(head + " - Stops Remote Video Monitoring");
        } else {
            actions.Log(head + " - Failed to stop Remote Video Monitoring");
        }
    } else if (event == kEventEnableReport || event == kEventDisableReport) {
        // One branch serves both the enable and the disable event; `on` picks the setting and the
        // log wording.
        const bool on = event == kEventEnableReport;
        actions.SetRemoteReport(on);
        actions.Log(head + (on ? "- Enable" : "- Disable") + " remote report services");
    } else if (event == kEventEnableControl || event == kEventDisableControl) {
        const bool on = event == kEventEnableControl;
        actions.SetRemoteControl(on);
        actions.Log(head + (on ? "- Enable" : "- Disable") + " remote control services");
    }
}

// Rewrites the live entry that was evaluated as `before`. It is looked for at
// its old position first and by its text after that, in case an action of an
// earlier entry changed the list.
void MarkEnded(CSysData& sysData, int cameraIndex, std::size_t position, const std::string& before,
               const std::string& after) {
    // The camera may have disappeared after an earlier action; then there is nothing to mark.
    CCameraData* camera = sysData.FindCamera(cameraIndex);
    if (camera == nullptr) {
        return;
    }
    std::vector<std::string>& live = camera->m_schedulerList;
    // The entry is rewritten at its old position only if the text there is still the one that was
    // evaluated.
    if (position < live.size() && live[position] == before) {
        live[position] = after;
        return;
    }
    // Otherwise the first entry with identical text is rewritten, and if none is found nothing
    // changes.
    for (std::string& entry : live) {
        if (entry == before) {
            entry = after;
            return;
        }
    }
}

} // namespace

// Fills date, time and event in order, each up to the next bar. For example, "a|b" gives date "a"
// and time "b", with event and status empty. The status takes all the rest, so "a|b|c|d|e" gives
// status "d|e".
SSchedulerEntry SSchedulerEntry::Split(std::string_view text) {
    SSchedulerEntry entry;
    std::string* fields[] = {&entry.date, &entry.time, &entry.event};
    for (std::string* field : fields) {
        const std::size_t bar = text.find('|');
        if (bar == std::string_view::npos) {
            *field = std::string(text);
            return entry;
        }
        *field = std::string(text.substr(0, bar));
        text.remove_prefix(bar + 1);
    }
    entry.status = std::string(text);
    return entry;
}

std::string SSchedulerEntry::Join() const {
    // Always writes three bars, so an entry that was split from fewer fields comes back with empty
    // fields added.
    return date + "|" + time + "|" + event + "|" + status;
}

std::string SchedulerDate(const std::tm& local) {
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions; the zero padding lets the
    // result match entry text exactly.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

std::string SchedulerTime(const std::tm& local) {
    char text[16];
    // Zero-padded 24-hour hours and minutes, compared as text with the entry's time.
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    return text;
}

int EvaluateScheduler(CSysData& sysData, int cameraIndex, int slot, const SRuleTime& now,
                      CTimeRuleActions& actions) {
    // An unknown camera index yields no due entries.
    const CCameraData* found = sysData.FindCamera(cameraIndex);
    if (found == nullptr) {
        return 0;
    }
    // The copy that is evaluated: actions may change the live record.
    const CCameraData& camera = *found;
    const std::string name = camera.m_name;
    // The loop walks this copy, so rewrites of the live list by MarkEnded or by actions do not
    // shift the iteration.
    const std::vector<std::string> entries = camera.m_schedulerList;
    const std::string today = SchedulerDate(now.local);
    const std::string minute = SchedulerTime(now.local);
    int due = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SSchedulerEntry entry = SSchedulerEntry::Split(entries[i]);
        // Date and time must match character for character; only the status comparison ignores
        // letter case.
        if (entry.date != today || entry.time != minute || ToLowerAscii(entry.status) != "ready") {
            continue;
        }
        ++due;
        entry.status = kStatusEnd;
        // The live entry is marked before its action runs, so an action that changes the list
        // cannot stop this entry from being marked.
        MarkEnded(sysData, cameraIndex, i, entries[i], entry.Join());
        // The monitoring setting is read again for each entry, so a change made by an earlier
        // action is seen.
        Act(entry.event, name, slot, sysData.m_remoteMonitor.m_monitoringEnabled == 1, actions);
    }
    // Counts every due entry, including those whose event did nothing.
    return due;
}
