// The camera slugs of the MQTT topics and the command topics' parsing.
#include "app/MqttTopics.h"

#include <gtest/gtest.h>

TEST(MqttTopicsTest, CameraSlugsAreTopicSafeAndUnique) {
    EXPECT_EQ(CameraSlug("Front Door"), "front-door");
    // Spaces and punctuation collapse into single hyphens, leading and trailing ones are trimmed,
    // and letters are lowercased.
    EXPECT_EQ(CameraSlug("  Garage #2 / left "), "garage-2-left");
    // A name with no usable character falls back to "camera".
    EXPECT_EQ(CameraSlug("+#/"), "camera");
    EXPECT_EQ(CameraSlug("Caf\xc3\xa9"), "caf");
    // Duplicates are compared without case and numbered -2, -3 in order; an empty name stays
    // empty.
    EXPECT_EQ(UniqueCameraSlugs({"Door", "", "door", "DOOR"}),
              (std::vector<std::string>{"door", "", "door-2", "door-3"}));

    const SMqttTopics topics{"vigilo/host"};
    std::string slug;
    std::string what;
    EXPECT_TRUE(topics.ParseCommand("vigilo/host/door/alerts/set", slug, what));
    EXPECT_EQ(slug, "door");
    EXPECT_EQ(what, "alerts");
    // Motion has no command, so its /set topic does not parse.
    EXPECT_FALSE(topics.ParseCommand("vigilo/host/door/motion/set", slug, what));
    // The prefix must match as a whole path segment.
    EXPECT_FALSE(topics.ParseCommand("vigilo/hostx/door/alerts/set", slug, what));
    EXPECT_FALSE(topics.ParseCommand("vigilo/host//alerts/set", slug, what));
}
