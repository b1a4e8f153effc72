#pragma once

#include <string>
#include <vector>

// The topics Vigilo publishes and listens to, and the payloads that are more
// than a word. They are an interface: home automation relies on them.
//   <prefix>/availability                 online / offline (retained)
//   <prefix>/<camera>/motion              ON / OFF (retained)
//   <prefix>/<camera>/recording           ON / OFF (retained)
//   <prefix>/<camera>/alerts              ON / OFF (retained)
//   <prefix>/<camera>/snapshot            the latest motion snapshot (JPEG, retained)
//   <prefix>/<camera>/event               one JSON object per alert
//   <prefix>/<camera>/{alerts,recording,snapshot}/set   the commands
// <camera> is the slug of the camera's name.

// Lower-case letters and digits, everything else one "-", none at either
// end; "camera" when nothing is left.
std::string CameraSlug(const std::string& name);
// The slugs of the slots' camera names in slot order ("" for an empty slot),
// made unique by appending "-2", "-3", ... to the later of equal ones.
std::vector<std::string> UniqueCameraSlugs(const std::vector<std::string>& names);

struct SMqttTopics {
    std::string prefix;

    std::string Availability() const { return prefix + "/availability"; }
    std::string Camera(const std::string& slug, const std::string& what) const {
        return prefix + "/" + slug + "/" + what;
    }
    // The command topics' filters.
    std::vector<std::string> CommandFilters() const;
    // Splits a command topic: the camera's slug and what it sets ("alerts",
    // "recording", "snapshot"); false for any other topic.
    bool ParseCommand(const std::string& topic, std::string& slug, std::string& what) const;
};

// One alert as JSON: {"camera": ..., "kind": ..., "time": "YYYY-MM-DDTHH:MM:SS", "file": ...}.
std::string AlertEventJson(const std::string& camera, const std::string& kind,
                           const std::string& time, const std::string& file);

// A Home Assistant discovery message: its retained topic and JSON payload.
struct SDiscoveryMessage {
    std::string topic;
    std::string payload;
};
// The camera's motion sensor, recording and alert-services switches and its
// snapshot camera, grouped as one device of this instance.
std::vector<SDiscoveryMessage> CameraDiscovery(const SMqttTopics& topics, const std::string& slug,
                                               const std::string& cameraName);
