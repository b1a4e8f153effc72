/*
 * Checks that each configuration record writes its fields in a fixed binary order and reads them
 * back unchanged. The tests give fields distinct values derived from their position and build the
 * expected stream independently with the CBytes builder. They compare both streams as hex, then
 * load the bytes into a record again. Loading into a pre-filled holder shows which fields a load
 * replaces and which it leaves alone. The last test checks which configuration classes
 * CClassRegistry can create by name.
 */
#include <gtest/gtest.h>

#include "ByteStream.h"
#include "config/AlertType.h"
#include "config/BackupSetData.h"
#include "config/CameraData.h"
#include "config/ClassRegistry.h"
#include "config/EventScheduler.h"
#include "config/GeneralData.h"
#include "config/RemoteAccessData.h"
#include "config/RemoteMonitorData.h"

namespace {

// Builds the string value for field number n; for example, S(12) is "s12". This is what the
// Numbered patterns below expect for an 's' field of that number.
std::string S(int n) {
    return "s" + std::to_string(n);
}

// A one-element list holding S(n), the value the patterns expect for an 'L' field.
std::vector<std::string> L(int n) {
    return {S(n)};
}

// The stream of a default-constructed CAlertType, written out run by run in stored order, so a
// changed default or a moved field changes the hex.
CBytes DefaultAlertTypeBytes() {
    CBytes b;
    b.I32(0).Strs({"", "alarm", ""}).I32(25).Strs({"", ""}).I32s({0, 0}).Str("").I32(0);
    b.Strs({"", "", "", "", "", "", ""}).I32(0).Str("").I32(21).Str("Webcam");
    return b.I32s({0, 10, 10, 10});
}

TEST(AlertType, DefaultStream) {
    EXPECT_EQ(Hex(RecordBytes(CAlertType())), Hex(DefaultAlertTypeBytes().Data()));
}

// Every field holds its own field number, so a field stored out of place
// shows up even where two neighbours share a type and a default.
CAlertType NumberedAlertType() {
    CAlertType a;
    a.m_soundSource = 1;
    a.m_wavFile = S(2);
    a.m_soundName = S(3);
    a.m_mailServer = S(4);
    a.m_mailPort = 5;
    a.m_mailSender = S(6);
    a.m_mailPassword = S(7);
    a.m_mailReserved = 8;
    a.m_mailAuthType = 9;
    a.m_mailRecipient = S(10);
    a.m_mailAttachment = 11;
    a.m_mailMessage = S(12);
    a.m_url = S(13);
    a.m_exePath = S(14);
    a.m_exeParams = S(15);
    a.m_ftpServer = S(16);
    a.m_ftpUser = S(17);
    a.m_ftpPassword = S(18);
    a.m_ftpFileType = 19;
    a.m_ftpDir = S(20);
    a.m_ftpPort = 21;
    a.m_ftpPrefix = S(22);
    a.m_ftpUsePrefix = 23;
    a.m_videoDuration = 24;
    a.m_ftpVideoDuration = 25;
    a.m_mailVideoDuration = 26;
    return a;
}

// Numbered advances n by one per pattern letter, so these 26 letters stand for fields 1 to 26 in
// the order NumberedAlertType fills them. Here 'i' is an int32 and 's' is a string.
std::string NumberedAlertTypeBytes() {
    int n = 1;
    return CBytes().Numbered("isssissiisisssssssisisiiii", n).Data();
}

TEST(AlertType, FieldOrderAndRoundTrip) {
    CAlertType a = NumberedAlertType();
    std::string bytes = RecordBytes(a);
    EXPECT_EQ(Hex(bytes), Hex(NumberedAlertTypeBytes()));
    // Loading the stored bytes must give a record equal to the one that was stored.
    EXPECT_EQ(LoadRecord<CAlertType>(bytes), a);
}

TEST(BackupSetData, DefaultStreamAndFieldOrder) {
    // A default CBackupSetData stores one string, then 15 int32 values.
    EXPECT_EQ(Hex(RecordBytes(CBackupSetData())),
              Hex(CBytes().Str("").I32s({1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0}).Data()));

    CBackupSetData b;
    b.m_destination = S(1);
    b.m_kind = 2;
    b.m_onExit = 3;
    b.m_hourlyMinute = 4;
    b.m_dailyHour = 5;
    b.m_dailyMinute = 6;
    b.m_weeklyDay = 7;
    b.m_weeklyHour = 8;
    b.m_weeklyMinute = 9;
    b.m_backupSnapshots = 10;
    b.m_backupVideos = 11;
    b.m_backupSysData = 12;
    b.m_backupLogs = 13;
    b.m_moveSnapshots = 14;
    b.m_moveVideos = 15;
    b.m_backupEnabled = 16;
    int n = 1;
    std::string bytes = RecordBytes(b);
    // Sixteen letters: field 1 is the destination string and fields 2 to 16 are the int32 values
    // in the order set above.
    EXPECT_EQ(Hex(bytes), Hex(CBytes().Numbered("siiiiiiiiiiiiiii", n).Data()));
    EXPECT_EQ(LoadRecord<CBackupSetData>(bytes), b);
}

TEST(EventScheduler, StoresCountThenEntriesAndLoadReplacesTheList) {
    CEventScheduler s;
    s.m_events = {"a", "bc"};
    std::string bytes = RecordBytes(s);
    // A list is stored as a little-endian int32 count, then each entry with a one-byte length: 2,
    // then 1 'a', then 2 'b' 'c'.
    EXPECT_EQ(Hex(bytes), "02 00 00 00 01 61 02 62 63");

    CEventScheduler other;
    other.m_events = {"x", "y", "z"};
    // The holder starts with three entries and ends with exactly the two stored ones, so a load
    // replaces the list rather than appending to it.
    EXPECT_EQ(LoadRecord(bytes, other).m_events, s.m_events);
}

// Appends the 168 cells of a week grid as int32 values. Day-major order walks the 24 hours of day
// 0 first; hour-major order walks the 7 days of hour 0 first. For example, i = 8 is day 0 hour 8
// in day-major order but day 1 hour 1 in hour-major order (8 % 7, 8 / 7).
CBytes& AppendGrid(CBytes& b, const CWeekGrid& grid, bool hourMajor) {
    for (int i = 0; i < 168; ++i) {
        int day = hourMajor ? i % 7 : i / 24;
        int hour = hourMajor ? i / 7 : i % 24;
        b.I32(grid[day][hour]);
    }
    return b;
}

// Each cell gets a distinct value, 1000 + day*100 + hour, so day 3 hour 7 holds 1307 and a
// transposed or shifted cell shows in the stream.
CWeekGrid NumberedGrid() {
    CWeekGrid grid{};
    for (int day = 0; day < 7; ++day) {
        for (int hour = 0; hour < 24; ++hour) {
            grid[day][hour] = 1000 + day * 100 + hour;
        }
    }
    return grid;
}

// Numbers fields 1 to 84 in stored order. The nested alert type takes field 11, the alert hour
// grid field 25 and the class id field 81; each of these is filled in its own way rather than with
// its number.
CCameraData NumberedCamera() {
    CCameraData c;
    c.m_sensitivity = 1;
    c.m_detectInterval = 2;
    c.m_name = S(3);
    c.m_type = S(4);
    c.m_deviceName = S(5);
    c.m_deviceDisplayName = S(6);
    c.m_deviceId = S(7);
    c.m_reserved1 = S(8);
    c.m_ipUrl = S(9);
    c.m_enabled = 10;
    c.m_alertType = NumberedAlertType();
    c.m_schedulerList = L(12);
    c.m_status = S(13);
    c.m_createdTime = S(14);
    c.m_ipPort = 15;
    c.m_ipUser = S(16);
    c.m_ipPassword = S(17);
    c.m_schedulerEnabled = 18;
    c.m_checkedHoursOnly = 19;
    c.m_reserved2 = S(20);
    c.m_reserved3 = 21;
    c.m_fireByScheduler = 22;
    c.m_fireByMotion = 23;
    c.m_fireByPeriod = 24;
    c.m_alertHours = NumberedGrid();
    c.m_motionSound = 26;
    c.m_motionVideo = 27;
    c.m_motionSnapshot = 28;
    c.m_motionEmail = 29;
    c.m_motionRunExe = 30;
    c.m_motionUrl = 31;
    c.m_motionClient = 32;
    c.m_motionFtp = 33;
    c.m_periodSound = 34;
    c.m_periodVideo = 35;
    c.m_periodSnapshot = 36;
    c.m_periodEmail = 37;
    c.m_periodRunExe = 38;
    c.m_periodUrl = 39;
    c.m_periodClient = 40;
    c.m_periodFtp = 41;
    c.m_periodKind = 42;
    c.m_periodDay = 43;
    c.m_periodEvery = 44;
    c.m_periodHour = 45;
    c.m_periodMinute = 46;
    c.m_textColor = 47;
    c.m_textBkColor = 48;
    c.m_showMessage = 49;
    c.m_message = S(50);
    c.m_messagePos = 51;
    c.m_showDate = 52;
    c.m_showTime = 53;
    c.m_dateTimePos = 54;
    c.m_videoSize = 55;
    c.m_snapshotSize = 56;
    c.m_fontName = S(57);
    c.m_fontSize = 58;
    c.m_reserved4 = 59;
    c.m_fontUnderline = 60;
    c.m_fontBold = 61;
    c.m_fontItalic = 62;
    c.m_fontStrikeOut = 63;
    c.m_fontShadow = 64;
    c.m_codecName = S(65);
    c.m_showCameraName = 66;
    c.m_preEventSeconds = 67;
    c.m_preEventMotion = 68;
    c.m_preEventPeriod = 69;
    c.m_preEventScheduler = 70;
    c.m_preEventButton = 71;
    c.m_codecHandler = 72;
    c.m_codecType = 73;
    c.m_delayVideo = 74;
    c.m_delaySnapshot = 75;
    c.m_delaySound = 76;
    c.m_delayRunExe = 77;
    c.m_delayEmail = 78;
    c.m_delayFtp = 79;
    c.m_delayUrl = 80;
    // The class id is written as one 32-bit part, two 16-bit parts and eight single bytes,
    // matching the U32, U16, U16 and raw bytes in NumberedCameraBytes.
    c.m_dmoClsid = SClassId{0x81000001, 0x8102, 0x8103, {1, 2, 3, 4, 5, 6, 7, 8}};
    c.m_isDmo = 82;
    c.m_captureIndex = 83;
    c.m_viewType = 84;
    return c;
}

// The stored layout as runs of like values.
std::string NumberedCameraBytes() {
    CBytes b;
    int n = 1;
    // Fields 1 to 10, then the whole alert type stream as field 11.
    b.Numbered("iisssssssi", n).Raw(NumberedAlertTypeBytes());
    n = 12;
    // n is reset past the nested record: fields 12 to 24, starting with the scheduler list.
    b.Numbered("Lssissiisiiii", n);
    // Field 25: the camera stores its grid day-major.
    AppendGrid(b, NumberedGrid(), false);
    n = 26;
    // Fields 26 to 65 are 40 letters, with strings at fields 50, 57 and 65. Because n is passed by
    // reference, the next call continues at 66.
    b.Numbered(std::string(23, 'i') + "is" + "iiiiii" + "s" + "iiiiiii" + "s", n);
    // Fields 66 to 80.
    b.Numbered(std::string(15, 'i'), n);
    b.U32(0x81000001).U16(0x8102).U16(0x8103).Raw("\x01\x02\x03\x04\x05\x06\x07\x08");
    // Field 81 is the class id written just above; fields 82 to 84 close the record.
    n = 82;
    return b.Numbered("iii", n).Data();
}

TEST(CameraData, FieldOrderAndRoundTrip) {
    CCameraData c = NumberedCamera();
    std::string bytes = RecordBytes(c);
    EXPECT_EQ(Hex(bytes), Hex(NumberedCameraBytes()));
    EXPECT_EQ(LoadRecord<CCameraData>(bytes), c);
}

TEST(CameraData, DefaultsRoundTripAndFourCharacterCodes) {
    CCameraData c;
    // The two four-character-code defaults and the text colour are compared as plain numbers; the
    // capture index defaults to -1.
    EXPECT_EQ(c.m_codecHandler, 0x4356534Du);
    EXPECT_EQ(c.m_codecType, 0x73646976u);
    EXPECT_EQ(c.m_textColor, 0x0080FFFF);
    EXPECT_EQ(c.m_captureIndex, -1);

    // Loading default bytes over a holder with every field numbered must restore every default, so
    // the load overwrites each stored field.
    CCameraData back = LoadRecord(RecordBytes(c), NumberedCamera());
    EXPECT_EQ(back, c);
}

TEST(CameraData, TextBackgroundStyleIsCopiedButNotStored) {
    CCameraData c;
    // m_textBkStyle travels with copy construction and assignment but is not part of the stream.
    c.m_textBkStyle = 2;
    CCameraData copy(c);
    EXPECT_EQ(copy.m_textBkStyle, 2);
    CCameraData assigned;
    assigned = c;
    EXPECT_EQ(assigned.m_textBkStyle, 2);

    c.m_textBkStyle = 1;
    // Setting it to 1 changes no stored byte, and a fresh load gives 0 whatever was set before
    // storing.
    EXPECT_EQ(RecordBytes(c), RecordBytes(CCameraData()));
    EXPECT_EQ(LoadRecord<CCameraData>(RecordBytes(c)).m_textBkStyle, 0);
}

TEST(CameraData, EmptySchedulerListAndLongName) {
    CCameraData c;
    c.m_name = std::string(255, 'n');
    std::string bytes = RecordBytes(c);
    // The name starts after the two leading int32 fields, at offset 8. At 255 bytes it is written
    // as FF followed by the length as a little-endian 16-bit value, FF 00, instead of a single
    // length byte.
    EXPECT_EQ(Hex(bytes.substr(8, 3)), "FF FF 00") << "a 255-byte name takes the 16-bit form";

    CCameraData holder;
    holder.m_schedulerList = {"2009-03-07|08:05|1|0"};
    // The default camera stores an empty scheduler list; loading over a holder with one entry
    // empties it, so a count of 0 replaces the list.
    CCameraData back = LoadRecord(bytes, holder);
    EXPECT_TRUE(back.m_schedulerList.empty());
    EXPECT_EQ(back.m_name, c.m_name);
}

// The predicates match the stored texts exactly; the setters write them as
// the file holds them.
TEST(CameraData, TypeAndStatusPredicates) {
    struct SCase {
        const char* type;
        bool webcam;
        bool network;
    };
    // Only the exact lower-case texts match; a capitalised or empty type matches neither
    // predicate.
    for (const SCase c : {SCase{"webcam", true, false}, SCase{"ipcamera", false, true},
                          SCase{"Webcam", false, false}, SCase{"", false, false}}) {
        CCameraData camera;
        camera.m_type = c.type;
        EXPECT_EQ(camera.IsWebcam(), c.webcam) << c.type;
        EXPECT_EQ(camera.IsNetworkCamera(), c.network) << c.type;
    }
    struct SStatus {
        const char* status;
        bool available;
        bool notFound;
    };
    // The same exact, case-sensitive matching holds for the status texts.
    for (const SStatus c : {SStatus{"Available", true, false}, SStatus{"Not Found", false, true},
                            SStatus{"AVAILABLE", false, false}, SStatus{"", false, false}}) {
        CCameraData camera;
        camera.m_status = c.status;
        EXPECT_EQ(camera.IsAvailable(), c.available) << c.status;
        EXPECT_EQ(camera.IsNotFound(), c.notFound) << c.status;
    }

    CCameraData camera;
    // A default camera has status "Available" and a type that is not "webcam".
    EXPECT_TRUE(camera.IsAvailable()) << "a new camera starts available";
    EXPECT_FALSE(camera.IsWebcam());
    camera.SetNotFound();
    EXPECT_EQ(camera.m_status, "Not Found");
    camera.SetAvailable();
    EXPECT_EQ(camera.m_status, "Available");
    camera.SetWebcam();
    EXPECT_EQ(camera.m_type, "webcam");
}

// The expected stream of a default CRemoteMonitorData with the given home folder. It ends in 16
// empty camera names, a 168-cell hour table of zeros and four trailing int32 fields.
std::string DefaultRemoteMonitorBytes(const std::string& home) {
    CBytes b;
    b.Str(home).I32s({8099, 1}).Strs({"", "", "any"}).I32s({0, 0, 0}).Str("all");
    b.I32s({0, 0, 1}).Str("").I32s({1, 1, 1});
    for (int i = 0; i < 16; ++i) {
        b.Str("");
    }
    return b.I32Repeat(0, 168).I32s({0, 0, 1, 0}).Data();
}

TEST(RemoteMonitorData, DefaultStream) {
    CRemoteMonitorData m("/opt/vigilo");
    // The constructor appends "webserver" to the given folder, and a trailing slash on that folder
    // does not double up.
    EXPECT_EQ(m.m_homeDir, "/opt/vigilo/webserver");
    EXPECT_EQ(Hex(RecordBytes(m)), Hex(DefaultRemoteMonitorBytes("/opt/vigilo/webserver")));
    EXPECT_EQ(CRemoteMonitorData("/opt/vigilo/").m_homeDir, "/opt/vigilo/webserver");
}

TEST(RemoteMonitorData, FieldOrderKeyBlockAndHourTable) {
    CRemoteMonitorData m;
    m.m_homeDir = S(1);
    m.m_port = 2;
    m.m_fps = 3;
    m.m_userName = S(4);
    m.m_password = S(5);
    m.m_text1 = S(6);
    m.m_list1 = L(7);
    m.m_autoStart = 8;
    m.m_authEnabled = 9;
    m.m_text2 = S(10);
    m.m_cameraList = L(11);
    m.m_keyEnabled = 1;
    for (std::size_t i = 0; i < m.m_key.size(); ++i) {
        m.m_key[i] = static_cast<uint8_t>(i + 1);
    }
    m.m_monitoringEnabled = 14;
    m.m_text3 = S(15);
    m.m_allowRemoteClient = 16;
    m.m_allowWebBrowser = 17;
    m.m_browserWay = 18;
    for (int i = 0; i < 16; ++i) {
        m.m_autoCameraNames[i] = "c" + std::to_string(i);
    }
    m.m_hourTable = NumberedGrid();
    m.m_checkedCamerasOnly = 21;
    m.m_ipFilterEnabled = 22;
    m.m_ipFilterMode = 23;
    m.m_ipList = L(24);

    CBytes b;
    int n = 1;
    // Fields 1 to 11 by number come first. The key flag is then written as its own value 1 rather
    // than 12, followed by the key bytes 1 to 128 as field 13.
    b.Numbered("siisssLiisL", n).I32(1);
    for (int i = 1; i <= 128; ++i) {
        b.Byte(static_cast<uint8_t>(i));
    }
    n = 14;
    b.Numbered("isiii", n);
    for (int i = 0; i < 16; ++i) {
        b.Str("c" + std::to_string(i));
    }
    // Field 19 is the 16 camera names and field 20 the hour table, which this record stores
    // hour-major, unlike the camera grid.
    AppendGrid(b, NumberedGrid(), true);
    n = 21;
    b.Numbered("iiiL", n);

    std::string bytes = RecordBytes(m);
    EXPECT_EQ(Hex(bytes), Hex(b.Data()));
    EXPECT_EQ(LoadRecord<CRemoteMonitorData>(bytes), m);

    // Without the key in use its 128 bytes are absent, and a load keeps the
    // key the record already had.
    m.m_keyEnabled = 0;
    std::string noKey = RecordBytes(m);
    // Clearing m_keyEnabled drops exactly the 128 key bytes from the stream.
    EXPECT_EQ(noKey.size() + 128, bytes.size());
    CRemoteMonitorData holder;
    holder.m_key.fill(0x5A);
    CRemoteMonitorData back = LoadRecord(noKey, holder);
    EXPECT_EQ(back.m_key, holder.m_key);
    EXPECT_EQ(back.m_keyEnabled, 0);
}

TEST(RemoteMonitorData, MondayOneOClockIsTheSecondValueOfHour13) {
    CRemoteMonitorData m("/p");
    // Day 1, hour 13 in hour-major order is cell 13*7 + 1 = 92, so the one changed value sits 368
    // bytes into the table.
    m.m_hourTable[1][13] = 1;
    std::string bytes = RecordBytes(m);
    std::string defaults = DefaultRemoteMonitorBytes("/p/webserver");
    // The table starts 168 int32 and four trailing fields before the end.
    const std::size_t table = defaults.size() - 4 * (168 + 3) - 4;
    const std::size_t cell = table + 4 * (13 * 7 + 1);
    ASSERT_EQ(bytes.size(), defaults.size());
    // Every other byte must equal the defaults; the 1 is the low byte of the little-endian int32
    // at that cell.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == cell) {
            EXPECT_EQ(bytes[i], 1);
        } else {
            ASSERT_EQ(bytes[i], defaults[i]) << "byte " << i;
        }
    }
}

TEST(RemoteMonitorData, RefusalLogIsEmptyAfterALoadButSurvivesAStore) {
    CRemoteMonitorData m;
    m.m_refusalLog = {"10.0.0.1"};
    std::string bytes = RecordBytes(m);
    EXPECT_EQ(m.m_refusalLog.size(), 1u);
    // The store leaves the in-memory refusal log alone, but the log is not in the stream, and
    // loading over a record that has entries yields none.
    EXPECT_TRUE(LoadRecord(bytes, m).m_refusalLog.empty());
}

TEST(GeneralData, FolderDefaultsFieldOrderAndRoundTrip) {
    // Given a base folder, the three output folders are built directly under it.
    CGeneralData d("/srv/vigilo");
    EXPECT_EQ(d.m_videoDir, "/srv/vigilo/video_output");
    EXPECT_EQ(d.m_snapshotDir, "/srv/vigilo/snapshot_output");
    EXPECT_EQ(d.m_logDir, "/srv/vigilo/log");

    CGeneralData g;
    // Fields 1 to 6 are filled through pointers so that consecutive int32 fields get consecutive
    // numbers.
    int32_t* ints1[] = {&g.m_startWithWindows, &g.m_minimizeOnStartup, &g.m_showNotification,
                        &g.m_reservedG1,       &g.m_alertOnStartup,    &g.m_reservedG2};
    for (int i = 0; i < 6; ++i) {
        *ints1[i] = i + 1;
    }
    g.m_reservedG3 = S(7);
    g.m_searchNewCameras = 8;
    g.m_videoDir = S(9);
    g.m_snapshotDir = S(10);
    g.m_videoNameFormat = S(11);
    g.m_snapshotNameFormat = S(12);
    g.m_reservedG4 = S(13);
    // Fields 14 to 31.
    int32_t* ints2[] = {
        &g.m_minimizeToTray,         &g.m_noLogSaveOnExit,      &g.m_disableLogging,
        &g.m_videoFreeSpaceCheck,    &g.m_videoFreeSpaceMB,     &g.m_videoDeleteOld,
        &g.m_videoDeleteDays,        &g.m_videoDeleteOldest,    &g.m_videoDeleteMB,
        &g.m_snapshotFreeSpaceCheck, &g.m_snapshotFreeSpaceMB,  &g.m_snapshotDeleteOld,
        &g.m_snapshotDeleteDays,     &g.m_snapshotDeleteOldest, &g.m_snapshotDeleteMB,
        &g.m_logDeleteOld,           &g.m_logDeleteDays,        &g.m_reservedG5};
    for (int i = 0; i < 18; ++i) {
        *ints2[i] = 14 + i;
    }
    // The reserved arrays are stored element by element, as fields 32 to 38 and 40 to 42.
    g.m_reservedG6 = {32, 33, 34, 35, 36, 37, 38};
    g.m_cycleStandard = 39;
    g.m_reservedG7 = {40, 41, 42};
    int32_t* cycles[] = {&g.m_cycle3H,    &g.m_cycle3V,    &g.m_cycle4H,    &g.m_cycle4V,
                         &g.m_cycle800,   &g.m_cycle1024,  &g.m_cycle4x800, &g.m_cycle4x1024,
                         &g.m_cycle9x800, &g.m_cycle9x1024};
    for (int i = 0; i < 10; ++i) {
        *cycles[i] = 43 + i;
    }
    g.m_logDir = S(53);
    g.m_showWelcome = 54;

    int n = 1;
    // Thirteen letters cover fields 1 to 13, then 39 int32 values cover fields 14 to 52 (18 + 7 +
    // 1 + 3 + 10), then the string and int32 of fields 53 and 54.
    std::string expected =
        CBytes().Numbered("iiiiiisisssss" + std::string(39, 'i') + "si", n).Data();
    std::string bytes = RecordBytes(g);
    EXPECT_EQ(Hex(bytes), Hex(expected));
    EXPECT_EQ(LoadRecord<CGeneralData>(bytes), g);
}

TEST(RemoteAccessData, DefaultsFieldOrderAndRoundTrip) {
    // A default CRemoteAccessData stores three int32 values, four empty strings and nine int32
    // values, then its two scheduler lists as zero counts.
    EXPECT_EQ(Hex(RecordBytes(CRemoteAccessData())), Hex(CBytes()
                                                             .I32s({1, 0, 0})
                                                             .Strs({"", "", "", ""})
                                                             .I32s({0, 0, 1, 0, 0, 0, 0, 0, 0})
                                                             .I32s({0, 0})
                                                             .Data()));

    CRemoteAccessData r;
    int32_t* flags1[] = {&r.m_reportLogAccess, &r.m_reportStatsAccess, &r.m_reportFileAccess};
    for (int i = 0; i < 3; ++i) {
        *flags1[i] = i + 1;
    }
    r.m_controlUser = S(4);
    r.m_controlPassword = S(5);
    r.m_reportUser = S(6);
    r.m_reportPassword = S(7);
    int32_t* flags2[] = {&r.m_controlAuth,
                         &r.m_reportAuth,
                         &r.m_reportEnabled,
                         &r.m_controlEnabled,
                         &r.m_controlMonitorSettings,
                         &r.m_controlReportSettings,
                         &r.m_controlCameraSettings,
                         &r.m_reportScheduledOnly,
                         &r.m_controlScheduledOnly};
    for (int i = 0; i < 9; ++i) {
        *flags2[i] = 8 + i;
    }
    r.m_reportSchedulers = L(17);
    r.m_controlSchedulers = L(18);
    int n = 1;
    std::string bytes = RecordBytes(r);
    // Fields 1 to 18: three flags, four texts, nine flags and two lists.
    EXPECT_EQ(Hex(bytes), Hex(CBytes().Numbered("iiissssiiiiiiiiiLL", n).Data()));
    EXPECT_EQ(LoadRecord<CRemoteAccessData>(bytes), r);
}

TEST(ClassRegistry, ConfigurationClassesAreCreatableByNameWithSchema1) {
    // Each of these seven names must be registered with schema 1 and yield a non-null object.
    for (const char* name : {"CSysData", "CGeneralData", "CCameraData", "CAlertType",
                             "CEventScheduler", "CRemoteMonitorData", "CBackupSetData"}) {
        const SClassInfo* info = CClassRegistry::Find(name);
        ASSERT_NE(info, nullptr) << name;
        EXPECT_EQ(info->m_schema, 1) << name;
        EXPECT_NE(CClassRegistry::Create(name), nullptr) << name;
    }
    auto camera = CClassRegistry::Create("CCameraData");
    // A camera created by name equals a default-constructed one.
    EXPECT_EQ(*dynamic_cast<CCameraData*>(camera.get()), CCameraData());
    // CRemoteAccessData is not registered, and an unknown name yields null.
    EXPECT_EQ(CClassRegistry::Find("CRemoteAccessData"), nullptr);
    EXPECT_EQ(CClassRegistry::Create("CNothing"), nullptr);
}

} // namespace
