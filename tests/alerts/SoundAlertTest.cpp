/*
 * Tests the sound alert path from start to end. The alert service picks what a slot plays: a
 * camera's WAV file, the installed demo sound, a tone, or a given file. It also picks which line,
 * if any, is logged, and hands the sound to a player that runs it on its own thread. The fake
 * output records each play as a string such as "wav:path" or "tone:200/300", and can hold a play
 * open behind a gate. Further tests cover the real ALSA output, the demo sound installer and the
 * WAV header reader.
 */
#include "alerts/AlertTestSupport.h"
#include "alerts/AlsaSoundOutput.h"
#include "alerts/DemoSound.h"
#include "alerts/WavFile.h"

#include <fstream>
#include <sstream>

namespace {

using SoundAlertTest = AlertsTest;

// Slot 0 follows the fixture camera's settings: source 1 plays its WAV file or, when that is
// empty, the demo sound, while source 0 plays the tone even when a file is set. Slots -2 and -1
// play the file passed in, or the tone without one; -2 logs as the test service and -1 logs
// nothing.
TEST_F(SoundAlertTest, WhatPlaysAndWhatIsLogged) {
    const std::string demo = m_root / "sysdata/demosnd.wav";
    const struct {
        int slot;
        int source;
        std::string cameraFile;
        std::string file;
        std::string played;
        std::string logged; // empty: no line
    } cases[] = {
        {0, 1, "/sounds/bell.wav", "", "wav:/sounds/bell.wav",
         "Alert service - Play the sound file:/sounds/bell.wav"},
        {0, 1, "", "", "wav:" + demo, "Alert service - Play the sound file:" + demo},
        {0, 0, "/sounds/bell.wav", "", "tone:200/300", "Alert service - Play the computer alarm"},
        {-2, 0, "", "/t.wav", "wav:/t.wav", "Test service - Play the sound file:/t.wav"},
        {-2, 0, "", "", "tone:200/300", "Test service - Play the computer alarm"},
        {-1, 0, "", "/p.wav", "wav:/p.wav", ""},
        {-1, 0, "", "", "tone:200/300", ""},
    };
    // Played() keeps every play of the whole test, so the expected size grows by one per case, and
    // each case must add exactly one.
    std::size_t plays = 0;
    for (const auto& c : cases) {
        Door().m_alertType.m_soundSource = c.source;
        Door().m_alertType.m_wavFile = c.cameraFile;
        // The count is taken before the call so a case with no log line can be checked by an
        // unchanged count.
        const std::size_t lines = m_log.LineCount();
        EXPECT_EQ(m_alerts.PlaySoundAlert(c.slot, c.file), 1);
        // The sound runs on the player's thread, so without this wait Played() might not yet hold
        // this case's entry.
        m_player.WaitIdle();
        ASSERT_EQ(m_output.Played().size(), ++plays);
        EXPECT_EQ(m_output.Played().back(), c.played);
        if (c.logged.empty()) {
            EXPECT_EQ(m_log.LineCount(), lines);
        } else {
            EXPECT_EQ(LogTexts().back(), c.logged);
        }
    }
    EXPECT_EQ(m_alerts.PlaySoundAlert(5, ""), 0); // no camera there
}

// The closed gate keeps the fake output inside its first play. The second alert therefore arrives
// while a sound is running: it is logged, but it never reaches the output.
TEST_F(SoundAlertTest, LongSoundDoesNotHoldUpTheCallerAndOverlapsAreSkipped) {
    m_output.CloseGate();
    Door().m_alertType.m_soundSource = 1;
    Door().m_alertType.m_wavFile = "/long.wav";
    EXPECT_EQ(m_alerts.PlaySoundAlert(0, ""), 1); // returns while the sound plays
    // Waiting for one started play keeps IsPlaying from being checked before the player's thread
    // has picked up the sound.
    m_output.WaitStarted(1);
    EXPECT_TRUE(m_player.IsPlaying());
    EXPECT_EQ(m_alerts.PlaySoundAlert(0, ""), 1);
    EXPECT_EQ(LogTexts().size(), 2u); // both logged, as ever
    m_output.OpenGate();
    m_player.WaitIdle();
    EXPECT_EQ(m_output.Played().size(), 1u);

    // Once the player is idle it takes work again, so the skip lasts only while a sound is
    // running.
    EXPECT_TRUE(m_player.PlayAlarm());
    m_player.WaitIdle();
    EXPECT_EQ(m_output.Played().size(), 2u);
}

// The player is destroyed while the gated output is still inside its play. The play must end
// without the gate being opened, or this scope would never finish.
TEST(SoundPlayerTest, EndingThePlayerCutsTheSoundShort) {
    CFakeSoundOutput output;
    output.CloseGate();
    {
        CSoundPlayer player(output);
        player.PlayFile("/long.wav");
        output.WaitStarted(1);
    }
    EXPECT_TRUE(output.StoppedEarly());
}

// Whatever this machine's sound hardware, the real output neither fails the
// action nor hangs: without a device it plays nothing and says so.
TEST_F(SoundAlertTest, RealOutputWithTheDemoSound) {
    ASSERT_TRUE(InstallDemoSound(m_root.Path()));
    CAlsaSoundOutput alsa;
    CSoundPlayer player(alsa);
    // The services are the fixture's own, except for the player, so only the sound output differs
    // from the other tests.
    CLocalAlerts alerts(SLocalAlertServices{m_sys, m_slots, m_root.Path(), m_log, m_clock, m_space,
                                            player, m_launcher, m_opener, m_devices, m_ip});
    Door().m_alertType.m_soundSource = 1;
    EXPECT_EQ(alerts.PlaySoundAlert(0, ""), 1);
    EXPECT_EQ(LogTexts().back(),
              "Alert service - Play the sound file:" + (m_root / "sysdata/demosnd.wav"));
    player.WaitIdle();
    std::atomic<bool> stop{false};
    // The stop flag stays false, so a false result here comes from the missing file and not from a
    // stop request.
    EXPECT_FALSE(alsa.PlayWav(m_root / "missing.wav", stop));
}

// The installed file must equal the shipped copy byte for byte. A file already in place is kept
// even when it holds no WAV data.
TEST(DemoSoundTest, InstalledWhenMissingAndKeptWhenPresent) {
    CScratchFolder root;
    ASSERT_TRUE(InstallDemoSound(root.Path()));
    std::ifstream installed(root / "sysdata/demosnd.wav", std::ios::binary);
    std::ifstream shipped(VIGILO_SOURCE_DIR "/sysdata/demosnd.wav", std::ios::binary);
    std::stringstream a, b;
    a << installed.rdbuf();
    b << shipped.rdbuf();
    EXPECT_EQ(a.str(), b.str());
    EXPECT_EQ(a.str().size(), kDemoSoundWavSize);

    std::ofstream(root / "sysdata/demosnd.wav", std::ios::trunc) << "mine";
    ASSERT_TRUE(InstallDemoSound(root.Path()));
    std::ifstream kept(root / "sysdata/demosnd.wav");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "mine");

    SWavFormat format;
    std::istringstream demo(b.str());
    ASSERT_TRUE(ReadWavHeader(demo, format));
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.sampleRate, 22050);
    EXPECT_EQ(format.bitsPerSample, 16);
    // One second of 16-bit mono at 22050 Hz is 22050 × 2 = 44100 bytes, so this bound only asserts
    // more than half a second.
    EXPECT_GT(format.dataBytes, 22050u); // about a second and a third
}

// A WAV file built by hand: RIFF header, any extra chunks, then fmt and data.
std::string Wav(const std::string& fmt, uint32_t dataSize, std::size_t dataHeld,
                const std::string& before = "") {
    // Writes the value low byte first, e.g. 400 gives 0x90 0x01 0x00 0x00.
    const auto le32 = [](uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    // dataSize is the size the data chunk declares, and dataHeld is how many bytes follow it, so
    // the two can differ to model a file that was cut short.
    std::string body = "WAVE" + before + "fmt " + le32(static_cast<uint32_t>(fmt.size())) + fmt +
                       "data" + le32(dataSize) + std::string(dataHeld, '\x01');
    return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

// Builds a fmt chunk body: tag, channels, rate, byte rate, block align and bits. For tag 0xFFFE it
// appends the extension: size 22, valid bits, a zero channel mask, and a subformat whose first two
// bytes are subTag and whose remaining 14 bytes are zero.
std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                uint16_t subTag = 0) {
    const auto le16 = [](uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    const auto le32 = [&](uint32_t v) { return le16(uint16_t(v)) + le16(uint16_t(v >> 16)); };
    // Bytes per frame, e.g. 2 channels of 16 bits give 4, and the byte rate is then 44100 × 4 =
    // 176400.
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    std::string fmt =
        le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
    if (tag == 0xFFFE)
        fmt += le16(22) + le16(bits) + le32(0) + le16(subTag) + std::string(14, '\0');
    return fmt;
}

// Accepted cases are PCM, float and extensible PCM. Refused cases are ADPCM, zero channels, 12-bit
// samples, a RIFX header, a file cut at 30 bytes, and data before fmt. In the cut case 400 bytes
// are declared but 101 are held, and with 4-byte frames that gives 25 frames, or 100 bytes.
TEST(WavFileTest, HeadersAcceptedAndRefused) {
    // A LIST chunk of odd size 5 followed by one pad byte, so the reader must skip the size plus
    // the padding to reach fmt.
    const std::string list = "LIST" + std::string("\x05\0\0\0", 4) + "abcde" + std::string(1, '\0');
    const struct {
        std::string bytes;
        bool ok;
        uint64_t dataBytes;
    } cases[] = {
        {Wav(Fmt(1, 2, 44100, 16), 400, 400), true, 400},
        {Wav(Fmt(1, 1, 8000, 8), 10, 10, list), true, 10}, // odd chunk before fmt
        {Wav(Fmt(3, 2, 48000, 32), 80, 80), true, 80},
        {Wav(Fmt(0xFFFE, 2, 48000, 24, 1), 60, 60), true, 60},
        {Wav(Fmt(1, 2, 44100, 16), 400, 101), true, 100}, // cut short: whole frames held
        {Wav(Fmt(2, 1, 8000, 4), 10, 10), false, 0},      // ADPCM
        {Wav(Fmt(1, 0, 44100, 16), 10, 10), false, 0},
        {Wav(Fmt(1, 1, 44100, 12), 10, 10), false, 0},
        {"RIFX" + Wav(Fmt(1, 1, 8000, 8), 10, 10).substr(4), false, 0},
        {Wav(Fmt(1, 1, 8000, 8), 10, 10).substr(0, 30), false, 0},
        {std::string("RIFF\x04\0\0\0WAVEdata\x02\0\0\0ab", 22), false, 0}, // data before fmt
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::istringstream in(cases[i].bytes);
        SWavFormat format;
        EXPECT_EQ(ReadWavHeader(in, format), cases[i].ok) << i;
        if (cases[i].ok) {
            EXPECT_EQ(format.dataBytes, cases[i].dataBytes) << i;
        }
    }
}

} // namespace
