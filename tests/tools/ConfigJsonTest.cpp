/*
 * Runs the configuration tool as a separate program through the CToolTest fixture's Run, which
 * returns an exit code with the captured output and error text, and checks its dump, write and
 * default commands against files made by CSysDataFile. A rich settings graph is stored, dumped to
 * JSON and written back, and the copy must match the original byte for byte. The dump's value
 * forms are then checked one by one. Refused JSON must exit with 2, name the offending key path
 * and leave the target file and folder untouched, while missing or damaged input files exit with
 * 1.
 */
#include "ToolFixture.h"

#include "config/SysDataFile.h"
#include "tools/ConfigJson.h"

namespace {

using Json = CConfigJson::Json;

// A graph that uses every kind of value, including bytes that are not
// UTF-8, a non-printable four-character code and the key block.
CSysData RichGraph(const std::string& folder) {
    // The folder given here is where derived defaults point, such as the video folder that
    // MissingMembersKeepTheirDefaults expects under the test directory.
    CSysData data(folder);
    data.m_settingsTime = 1700000000;
    // An empty entry in a list must survive the round trip as well as a filled one.
    data.m_reservedList2 = {"x", ""};
    CCameraData porch;
    // Valid UTF-8, so the dump carries it as a plain JSON string.
    porch.m_name = "Porch \xC3\xA9t\xC3\xA9";
    porch.m_type = "ipcamera";
    porch.m_ipUrl = "http://10.0.0.5/snap.jpg";
    // Bytes 0xFF and 0xFE are not UTF-8, so the dump gives this field as an object holding hex,
    // 70fffe77, which ValueForms checks.
    porch.m_ipPassword = "p\xFF\xFEw";
    // Only the second entry, a lone 0x80 byte, becomes a hex object; the first stays text in the
    // same list.
    porch.m_schedulerList = {"2024-01-02|03:04|1|0", "\x80"};
    porch.m_alertHours[6][23] = 1;
    porch.m_alertType.m_mailVideoDuration = 60;
    // Taken from the lowest byte up, the code is 0x41, 0x0A, 0xFF, 0x00, so the dump gives A, a
    // line feed, U+00FF as UTF-8 and a zero byte.
    porch.m_codecHandler = 0x00FF0A41;
    // In hex the parts read 01234567, 89AB, CDEF and then 01 23 45 67 89 AB CD EF, which is the
    // braced form ValueForms expects.
    porch.m_dmoClsid = SClassId{0x01234567, 0x89AB, 0xCDEF, {1, 35, 69, 103, 137, 171, 205, 239}};
    porch.m_captureIndex = -1;
    data.AddCamera(porch);
    // A camera left at its defaults, whose codecHandler dumps as MSVC.
    data.AddCamera(CCameraData());
    data.m_remoteMonitor.m_keyEnabled = 1;
    // 255 - i gives every key byte a different value, so the dump starts ff, fe, fd and a shifted
    // or reversed key would show.
    for (std::size_t i = 0; i < data.m_remoteMonitor.m_key.size(); ++i) {
        data.m_remoteMonitor.m_key[i] = static_cast<uint8_t>(255 - i);
    }
    data.m_remoteMonitor.m_hourTable[1][13] = 1;
    // Index 15 is the last of the 16 names the JSON form demands.
    data.m_remoteMonitor.m_autoCameraNames[15] = "last";
    data.m_general.m_reservedG6[6] = -7;
    data.m_remoteAccess.m_controlSchedulers = {"1|08:00|17:00"};
    data.m_backup.m_destination = "/mnt/backup";
    return data;
}

// StoreRich writes RichGraph to the default settings path in the test folder and returns that
// path; Store reports 1 on success.
class ConfigJsonTest : public CToolTest {
protected:
    std::string StoreRich() {
        CSysDataFile file(m_dir.string(), false);
        file.m_sysData = RichGraph(m_dir.string());
        EXPECT_EQ(file.Store(), 1);
        return file.m_path;
    }
};

// Both input forms of write, a JSON file and "-" for standard input, must give the exact bytes of
// the stored file.
TEST_F(ConfigJsonTest, DumpThenWriteReproducesTheFileByteForByte) {
    const std::string original = StoreRich();
    Result dump = Run({"dump", original});
    ASSERT_EQ(dump.code, 0) << dump.err;

    WriteFile(PathOf("config.json"), dump.out);
    Result write = Run({"write", PathOf("config.json"), PathOf("copy.dat")});
    ASSERT_EQ(write.code, 0) << write.err;
    EXPECT_EQ(ReadFile(PathOf("copy.dat")), ReadFile(original));

    Result fromStdin = Run({"write", "-", PathOf("stdin.dat")}, dump.out);
    ASSERT_EQ(fromStdin.code, 0) << fromStdin.err;
    EXPECT_EQ(ReadFile(PathOf("stdin.dat")), ReadFile(original));
}

TEST_F(ConfigJsonTest, ValueForms) {
    Result dump = Run({"dump", StoreRich()});
    ASSERT_EQ(dump.code, 0) << dump.err;
    Json j = Json::parse(dump.out);

    EXPECT_EQ(j["settingsTime"], 1700000000);
    const Json& porch = j["cameras"][0];
    EXPECT_EQ(porch["name"], "Porch \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(porch["ipPassword"], (Json{{"hex", "70fffe77"}}));
    EXPECT_EQ(porch["schedulerList"][1], (Json{{"hex", "80"}}));
    EXPECT_EQ(porch["codecHandler"], "A\n\xC3\xBF" + std::string(1, '\0'));
    EXPECT_EQ(porch["codecType"], "vids");
    EXPECT_EQ(j["cameras"][1]["codecHandler"], "MSVC");
    EXPECT_EQ(porch["dmoClsid"], "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    EXPECT_EQ(porch["alertType"]["mailVideoDuration"], 60);
    // Seven rows of 24, matching the [6][23] set in RichGraph.
    ASSERT_EQ(porch["alertHours"].size(), 7u);
    EXPECT_EQ(porch["alertHours"][6].size(), 24u);
    EXPECT_EQ(porch["alertHours"][6][23], 1);
    EXPECT_EQ(j["remoteMonitor"]["hourTable"][1][13], 1) << "rows are days in JSON too";
    EXPECT_EQ(j["remoteMonitor"]["key"].get<std::string>().substr(0, 6), "fffefd");
    EXPECT_EQ(j["remoteMonitor"]["key"].get<std::string>().size(), 256u);
    EXPECT_FALSE(porch.contains("textBkStyle")) << "memory-only fields are not part of the file";
    EXPECT_FALSE(j["remoteMonitor"].contains("refusalLog"));

    // Keys follow the stored order.
    std::vector<std::string> keys;
    // The check relies on the Json type keeping members in insertion order, so the first and last
    // keys show the order the file stores them in.
    for (const auto& item : j.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys.front(), "reservedText");
    EXPECT_EQ(keys.back(), "backup");
}

TEST_F(ConfigJsonTest, TextsAtTheirLimitsAndBracketsInsideStringsAreTaken) {
    // Brackets in a text are no nesting; a name of 256 bytes and a mail
    // message of 64 KiB are the most their fields take.
    const std::string name = std::string(100, '[') + std::string(156, '{');
    // The JSON is built by concatenation, so all 256 brackets land inside a string value; read as
    // nesting they would pass the 64-level limit.
    const std::string message(64 * 1024, 'm');
    Result r = Run({"write", "-", PathOf("SysData.dat")},
                   R"({"cameras": [{"name": ")" + name + R"(", "alertType": {"mailMessage": ")" +
                       message + R"("}}]})");
    ASSERT_EQ(r.code, 0) << r.err;
    Result dump = Run({"dump", PathOf("SysData.dat")});
    ASSERT_EQ(dump.code, 0) << dump.err;
    const Json j = Json::parse(dump.out);
    EXPECT_EQ(j["cameras"][0]["name"], name);
    EXPECT_EQ(j["cameras"][0]["alertType"]["mailMessage"], message);
}

// Only a few members are given; everything else must come out equal to a freshly built CSysData
// for the same folder.
TEST_F(ConfigJsonTest, MissingMembersKeepTheirDefaults) {
    Result write = Run({"write", "-", PathOf("SysData.dat")},
                       R"({"cameras": [{"name": "Porch", "alertType": {"ftpPort": 2121}}],
                           "general": {"cycle3H": 30},
                           "remoteMonitor": {"ipList": ["1|10.0.0.1"]}})");
    ASSERT_EQ(write.code, 0) << write.err;

    // Loading through CSysDataFile checks the tool's output the way the program itself reads it.
    CSysDataFile file(m_dir.string(), false);
    ASSERT_EQ(file.Load(), 1);
    ASSERT_EQ(file.LastOutcome(), CSysDataFile::done);
    CCameraData expected;
    expected.m_name = "Porch";
    expected.m_alertType.m_ftpPort = 2121;
    ASSERT_EQ(file.m_sysData.GetCameraCount(), 1);
    EXPECT_EQ(file.m_sysData.GetCamera(0), expected);

    // The expected graph is the default plus exactly the members the JSON gave; settingsTime is
    // copied from the loaded file and so is not compared.
    CSysData defaults(m_dir.string());
    defaults.m_cameras = file.m_sysData.m_cameras;
    defaults.m_general.m_cycle3H = 30;
    defaults.m_remoteMonitor.m_ipList = {"1|10.0.0.1"};
    defaults.m_settingsTime = file.m_sysData.m_settingsTime;
    EXPECT_EQ(file.m_sysData, defaults);
    EXPECT_EQ(file.m_sysData.m_general.m_videoDir, PathOf("video_output"));
    EXPECT_FALSE(std::filesystem::exists(PathOf("video_output"))) << "the tool creates no folders";
}

// label names the test instance; json is fed to write on standard input.
struct Refusal {
    const char* label;
    std::string json;
    std::string message; // must appear in the error text
};

class ConfigJsonRefusal : public ConfigJsonTest, public testing::WithParamInterface<Refusal> {};

// A default file is written first so the test can see the refused write leave its bytes as they
// were; the directory must still hold only that one file.
TEST_P(ConfigJsonRefusal, ExitsWith2NamingTheKeyAndWritesNothing) {
    const Refusal& c = GetParam();
    const std::string target = PathOf("SysData.dat");
    ASSERT_EQ(Run({"default", target}).code, 0);
    const std::string before = ReadFile(target);

    Result r = Run({"write", "-", target}, c.json);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(target), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1)
        << "no temporary file either";
}

// Each case is named by its label through the lambda at the end. 2147483648 is one past the
// largest 32-bit signed integer, and the two nesting cases go to 50000 brackets and 20000 objects,
// far past the 64 levels the tool names.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ConfigJsonRefusal,
    testing::Values(
        Refusal{"unknownTopKey", R"({"viewmode": 2})", "viewmode: unknown key"},
        Refusal{"unknownCameraKey", R"({"cameras": [{}, {"nmae": "x"}]})",
                "cameras[1].nmae: unknown key"},
        Refusal{"unknownNestedKey", R"({"cameras": [{"alertType": {"port": 1}}]})",
                "cameras[0].alertType.port: unknown key"},
        Refusal{"stringForInteger", R"({"general": {"cycle3H": "30"}})",
                "general.cycle3H: expected an integer"},
        Refusal{"integerTooLarge", R"({"viewMode": 2147483648})", "viewMode: expected an integer"},
        Refusal{"fraction", R"({"viewMode": 1.5})", "viewMode: expected an integer"},
        Refusal{"booleanFlag", R"({"backup": {"onExit": true}})", "backup.onExit: expected"},
        Refusal{"timeFraction", R"({"settingsTime": 1e3})", "settingsTime: expected whole seconds"},
        Refusal{"shortHourRow", R"({"cameras": [{"alertHours": [[],[],[],[],[],[],[]]}]})",
                "cameras[0].alertHours[0]: expected an array of 24"},
        Refusal{"sixDays", R"({"remoteMonitor": {"hourTable": [[],[],[],[],[],[]]}})",
                "remoteMonitor.hourTable: expected an array of 7"},
        Refusal{
            "fifteenAutoNames",
            R"({"remoteMonitor": {"autoCameraNames": ["","","","","","","","","","","","","","",""]}})",
            "remoteMonitor.autoCameraNames: expected an array of 16"},
        Refusal{"reservedG6Size", R"({"general": {"reservedG6": [1,1,1]}})",
                "general.reservedG6: expected an array of 7"},
        Refusal{"shortKey", R"({"remoteMonitor": {"key": "00"}})",
                "remoteMonitor.key: expected 256 hex digits"},
        Refusal{"listOfNumbers", R"({"reservedList1": [1]})",
                "reservedList1[0]: expected a string"},
        Refusal{"zeroByte", R"({"reservedText": "a\u0000b"})",
                "reservedText: a string cannot hold"},
        Refusal{"oddHex", R"({"reservedText": {"hex": "abc"}})", "reservedText: expected an even"},
        Refusal{"hexWithExtraKey", R"({"reservedText": {"hex": "61", "x": 1}})",
                "reservedText: expected a string"},
        Refusal{"threeCharCode", R"({"cameras": [{"codecHandler": "MSV"}]})",
                "cameras[0].codecHandler: expected a four-character code"},
        Refusal{"wideCharCode", R"({"cameras": [{"codecType": "vid\u20ac"}]})",
                "cameras[0].codecType: expected a four-character code"},
        Refusal{"badClassId", R"({"cameras": [{"dmoClsid": "{0123-4567}"}]})",
                "cameras[0].dmoClsid: expected a class identifier"},
        Refusal{"camerasNotArray", R"({"cameras": {}})", "cameras: expected an array"},
        Refusal{"cameraNotObject", R"({"cameras": [3]})", "cameras[0]: expected an object"},
        Refusal{"topLevelArray", R"([])", "expected an object"},
        Refusal{"notJson", R"({"viewMode": )", "parse error"},
        // A port out of range would be listened on as another one.
        Refusal{"portMinusOne", R"({"remoteMonitor": {"port": -1}})",
                "remoteMonitor.port: -1 is not a port; a port is a number from 1 to 65535"},
        Refusal{"portZero", R"({"remoteMonitor": {"port": 0}})",
                "remoteMonitor.port: 0 is not a port"},
        Refusal{"port70000", R"({"remoteMonitor": {"port": 70000}})",
                "remoteMonitor.port: 70000 is not a port"},
        Refusal{"deepNesting",
                R"({"cameras": [{"alertType": {"url": )" + std::string(50000, '[') +
                    std::string(50000, ']') + "}}]}",
                "nested deeper than 64 levels"},
        Refusal{"deepObjects",
                R"({"general": )" +
                    [] {
                        // Builds 20000 objects each opening key a, with the innermost value 1
                        // closed by 20000 braces.
                        std::string deep;
                        for (int i = 0; i < 20000; ++i) {
                            deep += R"({"a": )";
                        }
                        return deep + "1" + std::string(20000, '}');
                    }() +
                    "}",
                "nested deeper than 64 levels"},
        Refusal{"longCameraName", R"({"cameras": [{"name": ")" + std::string(257, 'x') + R"("}]})",
                "cameras[0].name: longer than 256 bytes"},
        Refusal{"longUrl",
                R"({"cameras": [{"alertType": {"url": ")" + std::string(4097, 'u') + R"("}}]})",
                "cameras[0].alertType.url: longer than 4096 bytes"},
        Refusal{"longListEntry",
                R"({"remoteMonitor": {"ipList": ["1|10.0.0.1", ")" + std::string(5000, '1') +
                    R"("]}})",
                "remoteMonitor.ipList[1]: longer than 4096 bytes"}),
    [](const testing::TestParamInfo<Refusal>& info) { return info.param.label; });

// Three inputs exit with 1: a file that does not exist, bytes that are no configuration file at
// all, and the first half of a real stored file.
TEST_F(ConfigJsonTest, DumpRefusesWhatIsNotAWholeConfiguration) {
    EXPECT_EQ(Run({"dump", PathOf("missing.dat")}).code, 1);

    WriteFile(PathOf("other.dat"), std::string("\x05hello", 6) + std::string(8, '\0'));
    Result other = Run({"dump", PathOf("other.dat")});
    EXPECT_EQ(other.code, 1);
    EXPECT_NE(other.err.find("not a Vigilo configuration file"), std::string::npos) << other.err;

    const std::string whole = ReadFile(StoreRich());
    // Half a valid file keeps a valid start, so only noticing that the rest is missing can refuse
    // it; nothing may reach standard output.
    WriteFile(PathOf("cut.dat"), whole.substr(0, whole.size() / 2));
    Result cut = Run({"dump", PathOf("cut.dat")});
    EXPECT_EQ(cut.code, 1);
    EXPECT_TRUE(cut.out.empty());
    EXPECT_NE(cut.err.find("truncated or corrupt"), std::string::npos) << cut.err;
}

TEST_F(ConfigJsonTest, UsageAndWriteFailures) {
    // No arguments, a command without its file and an unknown command are usage errors (2), while
    // --help succeeds.
    EXPECT_EQ(Run({}).code, 2);
    EXPECT_EQ(Run({"dump"}).code, 2);
    EXPECT_EQ(Run({"frobnicate", "x"}).code, 2);
    EXPECT_EQ(Run({"--help"}).code, 0);

    // A target in a folder that does not exist fails with 1 and carries the system's error text;
    // so does a JSON input file that does not exist.
    Result noFolder = Run({"default", PathOf("missing/SysData.dat")});
    EXPECT_EQ(noFolder.code, 1);
    EXPECT_NE(noFolder.err.find("No such file"), std::string::npos) << noFolder.err;
    EXPECT_EQ(Run({"write", PathOf("none.json"), PathOf("SysData.dat")}).code, 1);
}

// viewMode 9 comes before the bad camera key, yet the graph must equal its copy afterwards: a
// refused document leaves nothing applied.
TEST(ConfigJson, FromJsonLeavesTheGraphUnchangedWhenItRefuses) {
    CSysData data("/p");
    data.m_viewMode = 4;
    CSysData before = data;
    std::string error;
    EXPECT_FALSE(CConfigJson::FromJson(Json::parse(R"({"viewMode": 9, "cameras": [{"x": 1}]})"),
                                       data, error));
    EXPECT_EQ(error, "cameras[0].x: unknown key");
    EXPECT_EQ(data, before);
}

} // namespace
