/*
 * Builds the topics, slugs and JSON payloads that the MQTT service publishes. Names become slugs,
 * slugs are made unique across slots, command topics are split back into slug and kind, and each
 * camera gets its Home Assistant discovery messages. kCommandKinds feeds both the subscription
 * filters and the parser, so a kind added there is subscribed and accepted at once. The functions
 * keep no state.
 */
#include "app/MqttTopics.h"

#include <nlohmann/json.hpp>

#include <set>

namespace {

using Json = nlohmann::json;

constexpr const char* kCommandKinds[] = {"alerts", "recording", "snapshot"};

} // namespace

// Bytes are tested as unsigned, so every non-ASCII byte acts as a separator: "Front Door #2" gives
// "front-door-2", and "!!!" gives "camera".
std::string CameraSlug(const std::string& name) {
    std::string slug;
    bool dash = false;
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            slug += static_cast<char>(c);
            dash = false;
        } else if (c >= 'A' && c <= 'Z') {
            slug += static_cast<char>(c - 'A' + 'a');
            dash = false;
        } else if (!dash && !slug.empty()) {
            slug += '-';
            dash = true;
        }
    }
    // Only a trailing dash can be left here, since no dash is ever written first.
    while (!slug.empty() && slug.back() == '-') {
        slug.pop_back();
    }
    return slug.empty() ? "camera" : slug;
}

std::vector<std::string> UniqueCameraSlugs(const std::vector<std::string>& names) {
    std::vector<std::string> slugs;
    std::set<std::string> taken;
    for (const std::string& name : names) {
        // An empty name keeps its place with "" and reserves no slug.
        if (name.empty()) {
            slugs.emplace_back();
            continue;
        }
        const std::string base = CameraSlug(name);
        std::string slug = base;
        // With names "Door", "door" and "Door 2", the second tries "door", then "door-2", which is
        // free; the third then finds "door-2" taken and gets "door-2-2".
        for (int n = 2; taken.count(slug) != 0; ++n) {
            slug = base + "-" + std::to_string(n);
        }
        taken.insert(slug);
        slugs.push_back(slug);
    }
    return slugs;
}

std::vector<std::string> SMqttTopics::CommandFilters() const {
    std::vector<std::string> filters;
    for (const char* kind : kCommandKinds) {
        // With prefix "cams" this gives "cams/+/alerts/set" and so on; "+" matches exactly one
        // topic level, that is, one slug.
        filters.push_back(prefix + "/+/" + kind + "/set");
    }
    return filters;
}

bool SMqttTopics::ParseCommand(const std::string& topic, std::string& slug,
                               std::string& what) const {
    const std::string head = prefix + "/";
    if (topic.compare(0, head.size(), head) != 0) {
        return false;
    }
    const std::string rest = topic.substr(head.size());
    const std::size_t slash = rest.find('/');
    // A slash at 0 means an empty slug; npos means no kind follows it.
    if (slash == std::string::npos || slash == 0) {
        return false;
    }
    for (const char* kind : kCommandKinds) {
        // The remainder must be exactly the kind plus "/set", so "cams/door/alerts/set/x" is
        // refused; the slug may be any non-empty text without "/".
        if (rest.substr(slash + 1) == std::string(kind) + "/set") {
            slug = rest.substr(0, slash);
            what = kind;
            return true;
        }
    }
    return false;
}

std::string AlertEventJson(const std::string& camera, const std::string& kind,
                           const std::string& time, const std::string& file) {
    Json json = {{"camera", camera}, {"kind", kind}, {"time", time}, {"file", file}};
    // Names and paths are bytes of the system's code page; never refuse one.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<SDiscoveryMessage> CameraDiscovery(const SMqttTopics& topics, const std::string& slug,
                                               const std::string& cameraName) {
    // One node per instance, so that instances on one machine never collide.
    std::string node = CameraSlug(topics.prefix);
    // Every unique_id extends this id, for example "cams_door_motion", so entities of different
    // cameras and instances never share one.
    const std::string id = node + "_" + slug;
    const Json device = {{"identifiers", Json::array({id})},
                         {"name", cameraName},
                         {"manufacturer", "Vigilo"},
                         {"model", "Vigilo camera"}};
    const Json availability = {{"availability_topic", topics.Availability()},
                               {"payload_available", "online"},
                               {"payload_not_available", "offline"}};
    // Each entity copies the availability keys and the shared device object, so Home Assistant
    // groups them under one device and marks them unavailable when offline is published.
    auto entity = [&](const char* name, const std::string& uniqueId) {
        Json json = availability;
        json["name"] = name;
        json["unique_id"] = uniqueId;
        json["object_id"] = uniqueId;
        json["device"] = device;
        return json;
    };
    auto dump = [](const Json& json) {
        return json.dump(-1, ' ', false, Json::error_handler_t::replace);
    };

    std::vector<SDiscoveryMessage> messages;
    Json motion = entity("Motion", id + "_motion");
    motion["state_topic"] = topics.Camera(slug, "motion");
    motion["device_class"] = "motion";
    motion["payload_on"] = "ON";
    motion["payload_off"] = "OFF";
    messages.push_back(
        {"homeassistant/binary_sensor/" + node + "/" + slug + "_motion/config", dump(motion)});
    for (const auto& [what, name] :
         {std::pair<const char*, const char*>{"recording", "Recording"},
          std::pair<const char*, const char*>{"alerts", "Alert services"}}) {
        Json sw = entity(name, id + "_" + what);
        sw["state_topic"] = topics.Camera(slug, what);
        // These are the topics that CommandFilters subscribes to, so Home Assistant's switch
        // presses reach Command.
        sw["command_topic"] = topics.Camera(slug, std::string(what) + "/set");
        sw["payload_on"] = "ON";
        sw["payload_off"] = "OFF";
        sw["state_on"] = "ON";
        sw["state_off"] = "OFF";
        messages.push_back(
            {"homeassistant/switch/" + node + "/" + slug + "_" + what + "/config", dump(sw)});
    }
    Json camera = entity("Snapshot", id + "_snapshot");
    camera["topic"] = topics.Camera(slug, "snapshot");
    messages.push_back(
        {"homeassistant/camera/" + node + "/" + slug + "_snapshot/config", dump(camera)});
    return messages;
}
