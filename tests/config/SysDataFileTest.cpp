/*
 * Exercises CSysDataFile, which loads and stores the whole CSysData graph (cameras, general,
 * remote monitor and top-level settings) as SysData.dat in a folder. Each fixture test gets its
 * own temporary folder. The tests check Load and Store through their return value, LastOutcome and
 * LastError, and through what ends up on disk. Some tests fork a child that hits a file size limit
 * or runs as another user, so a kill or a permission failure happens for real. Cutting of overlong
 * texts, copies of damaged files, stale temporary files and CSysData's camera table are covered
 * too.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ByteStream.h"
#include "config/SysDataFile.h"

namespace fs = std::filesystem;

namespace {

// Returns the whole file as bytes; a file that cannot be opened reads as empty.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file with exactly these bytes, zero bytes included.
void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Names are sorted so that comparisons do not depend on directory order.
std::vector<std::string> FolderEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Gives a camera that differs from the default in its name, type, scheduler list, one alert hour
// and the nested mail server, so equality checks reach into nested records.
CCameraData Camera(const std::string& name) {
    CCameraData c;
    c.m_name = name;
    c.m_type = "webcam";
    c.m_schedulerList = {"2024-01-02|03:04|1|0"};
    c.m_alertHours[3][7] = 1;
    c.m_alertType.m_mailServer = "smtp." + name;
    return c;
}

// Gives each test a fresh folder from mkdtemp and removes it, with everything in it, afterwards.
class SysDataFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vigilo-config-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so afterwards the pattern string holds the created
        // folder's name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Path() const { return (m_dir / "SysData.dat").string(); }

    // A stored file with a few cameras and some changed settings.
    std::string StoreSample(int cameras) {
        // Stores a sample with the given number of cameras, a changed view mode and a fixed
        // settings time, and returns the bytes written.
        CSysDataFile file(m_dir.string(), false);
        for (int i = 0; i < cameras; ++i) {
            file.m_sysData.AddCamera(Camera("cam" + std::to_string(i)));
        }
        file.m_sysData.m_viewMode = 7;
        file.m_sysData.m_settingsTime = 1700000000;
        EXPECT_EQ(file.Store(), 1) << file.LastError();
        EXPECT_EQ(file.LastOutcome(), CSysDataFile::done);
        return ReadFile(Path());
    }

    fs::path m_dir;
};

TEST_F(SysDataFileTest, FirstStartGivesDefaultsAndCreatesTheFolders) {
    CSysDataFile file(m_dir.string() + "/");
    // A trailing slash on the folder must not produce a path with a doubled slash.
    EXPECT_EQ(file.m_path, Path()) << "no doubled slash";
    // A missing file is a first start: Load returns 1 with notOpened, keeps the defaults and
    // creates the output folders, but writes no file.
    EXPECT_EQ(file.Load(), 1);
    EXPECT_EQ(file.LastOutcome(), CSysDataFile::notOpened);
    EXPECT_EQ(file.m_sysData.GetCameraCount(), 0);
    const CGeneralData& g = file.m_sysData.m_general;
    EXPECT_EQ(g.m_videoDir, (m_dir / "video_output").string());
    EXPECT_EQ(g.m_snapshotDir, (m_dir / "snapshot_output").string());
    EXPECT_EQ(g.m_logDir, (m_dir / "log").string());
    for (const std::string& dir : {g.m_videoDir, g.m_snapshotDir, g.m_logDir}) {
        EXPECT_TRUE(fs::is_directory(dir)) << dir;
    }
    EXPECT_EQ(file.m_sysData.m_remoteMonitor.m_homeDir, (m_dir / "webserver").string());
    EXPECT_FALSE(fs::exists(Path())) << "loading writes nothing";
}

TEST_F(SysDataFileTest, DefaultGraphStoresInLayoutAndLoadsBackEqual) {
    CSysDataFile file(m_dir.string(), false);
    file.m_sysData.m_settingsTime = 1;
    ASSERT_EQ(file.Store(), 1) << file.LastError();

    CBytes expected;
    // The file starts with the signature text, an empty reserved text and nine int32 settings.
    expected.Str("SysData Manager - StoreObject").Str("").I32s({0, 0, 0, 0, 0, 0, 1, 1, 0});
    expected.I32(0); // no cameras: the remote monitor block follows at once
    expected.Str((m_dir / "webserver").string());
    std::string bytes = ReadFile(Path());
    ASSERT_GE(bytes.size(), expected.Data().size());
    EXPECT_EQ(Hex(bytes.substr(0, expected.Data().size())), Hex(expected.Data()));

    // The holder has changed values and an extra camera; a successful load must replace all of
    // them, the camera list included.
    CSysDataFile other(m_dir.string(), false);
    other.m_sysData.m_viewMode = 9;
    other.m_sysData.m_general.m_cycle3H = 99;
    other.m_sysData.AddCamera(CCameraData());
    EXPECT_EQ(other.Load(), 1);
    EXPECT_EQ(other.LastOutcome(), CSysDataFile::done);
    EXPECT_EQ(other.m_sysData, file.m_sysData);
}

TEST_F(SysDataFileTest, AFullGraphRoundTripsByteForByte) {
    // Storing, loading and storing again must give identical bytes, so nothing is lost or
    // reordered on the way through memory.
    std::string first = StoreSample(3);
    CSysDataFile file(m_dir.string(), false);
    ASSERT_EQ(file.Load(), 1);
    ASSERT_EQ(file.m_sysData.GetCameraCount(), 3);
    EXPECT_EQ(file.m_sysData.GetCamera(2), Camera("cam2"));
    EXPECT_EQ(file.m_sysData.m_settingsTime, 1700000000);
    ASSERT_EQ(file.Store(), 1);
    EXPECT_EQ(ReadFile(Path()), first);
}

// One foreign or broken file content, with the return value and outcome Load must report for it.
struct ForeignCase {
    const char* label;
    std::string content;
    int result;
    CSysDataFile::EOutcome outcome;
};

class SysDataFileForeign : public SysDataFileTest,
                           public testing::WithParamInterface<ForeignCase> {};

// Whatever the content, a refused or failed load must leave every default in place.
TEST_P(SysDataFileForeign, KeepsTheDefaults) {
    const ForeignCase& c = GetParam();
    WriteFile(Path(), c.content);
    CSysDataFile file(m_dir.string(), false);
    const CSysData defaults = file.m_sysData;
    EXPECT_EQ(file.Load(), c.result);
    EXPECT_EQ(file.LastOutcome(), c.outcome) << file.LastError();
    EXPECT_EQ(file.m_sysData, defaults);
}

// A signature alone, or any other signature, even one differing by a trailing space, is refused as
// notConfig with 1. Content too short to hold a signature fails with 0.
INSTANTIATE_TEST_SUITE_P(
    Files, SysDataFileForeign,
    testing::Values(
        ForeignCase{"signatureOnly", CBytes().Str("SysData Manager - StoreObject").Data(), 1,
                    CSysDataFile::notConfig},
        ForeignCase{"trailingSpace",
                    CBytes().Str("SysData Manager - StoreObject ").Str("").I32(0).Data(), 1,
                    CSysDataFile::notConfig},
        ForeignCase{"otherProgram", CBytes().Str("Something else").I32Repeat(0, 50).Data(), 1,
                    CSysDataFile::notConfig},
        ForeignCase{"empty", "", 0, CSysDataFile::failed},
        ForeignCase{"shortText", "hello", 0, CSysDataFile::failed}),
    [](const testing::TestParamInfo<ForeignCase>& info) { return info.param.label; });

TEST_F(SysDataFileTest, AFileCutInsideTheSecondCameraKeepsTheFirst) {
    std::string whole = StoreSample(2);
    // Cut a little way after the second camera's name.
    const std::size_t secondName = whole.find("cam1");
    ASSERT_NE(secondName, std::string::npos);
    // Cutting 200 bytes after the second camera's name ends the file inside that camera's record.
    WriteFile(Path(), whole.substr(0, secondName + 200));

    CSysDataFile file(m_dir.string(), false);
    file.m_sysData.m_viewMode = 3;
    file.m_sysData.m_remoteMonitor.m_port = 1234;
    file.m_sysData.AddCamera(Camera("old"));
    // The load fails with 0, yet the fully read first camera stays and the holder's own camera is
    // gone. Fields before the cut take the file's values while fields after it keep the holder's,
    // so the load writes into the graph as it reads.
    EXPECT_EQ(file.Load(), 0);
    EXPECT_EQ(file.LastOutcome(), CSysDataFile::failed);
    ASSERT_EQ(file.m_sysData.GetCameraCount(), 1);
    EXPECT_EQ(file.m_sysData.GetCamera(0), Camera("cam0"));
    EXPECT_EQ(file.m_sysData.m_viewMode, 7) << "fields before the cut take the file's values";
    EXPECT_EQ(file.m_sysData.m_remoteMonitor.m_port, 1234) << "fields after it keep theirs";
}

TEST_F(SysDataFileTest, StringsAreBytesAndWideStringsBecomeUtf8) {
    CSysDataFile file(m_dir.string(), false);
    // The name holds bytes that are not valid UTF-8; a narrow string is stored as raw bytes and
    // must come back, and store again, unchanged.
    CCameraData c = Camera("\xFF\xFE bad \xC0\x80 utf-8");
    file.m_sysData.AddCamera(c);
    ASSERT_EQ(file.Store(), 1);
    std::string stored = ReadFile(Path());

    CSysDataFile back(m_dir.string(), false);
    ASSERT_EQ(back.Load(), 1);
    EXPECT_EQ(back.m_sysData.GetCamera(0).m_name, c.m_name);
    ASSERT_EQ(back.Store(), 1);
    EXPECT_EQ(ReadFile(Path()), stored);

    // Replace the empty reserved text after the signature by the 16-bit
    // form of "é".
    std::string wide =
        stored.substr(0, 30) + "\xFF\xFE\xFF\x01\xE9" + std::string(1, '\0') + stored.substr(31);
    WriteFile(Path(), wide);
    CSysDataFile fromWide(m_dir.string(), false);
    ASSERT_EQ(fromWide.Load(), 1) << fromWide.LastError();
    EXPECT_EQ(fromWide.m_sysData.m_reservedText, "\xC3\xA9");
    EXPECT_EQ(fromWide.m_sysData.GetCamera(0).m_name, c.m_name);
}

// A store that dies part way must leave the previous file as it was. The
// child's file size limit makes the kernel kill it with SIGXFSZ in the
// middle of writing: deterministic, and a real kill rather than a return.
TEST_F(SysDataFileTest, AStoreKilledMidWayLeavesThePreviousFile) {
    const std::string before = StoreSample(1);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Eight cameras take the stream past 2048 bytes. With SIGXFSZ at its default action, the
        // kernel ends the child at the write that crosses the limit, before Store returns.
        struct rlimit limit {
            2048, 2048
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
        CSysDataFile file(m_dir.string(), false);
        for (int i = 0; i < 8; ++i) {
            file.m_sysData.AddCamera(Camera("new" + std::to_string(i)));
        }
        file.Store();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the store was not interrupted";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

    // The file on disk must still be the one stored before, so the interrupted store did not write
    // into it.
    EXPECT_EQ(ReadFile(Path()), before);
    CSysDataFile file(m_dir.string(), false);
    EXPECT_EQ(file.Load(), 1);
    ASSERT_EQ(file.m_sysData.GetCameraCount(), 1);
    EXPECT_EQ(file.m_sysData.GetCamera(0).m_name, "cam0");
}

TEST_F(SysDataFileTest, AFailedWriteReturns0AndLeavesNoTemporaryFile) {
    const std::string before = StoreSample(1);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit limit {
            2048, 2048
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        CSysDataFile file(m_dir.string(), false);
        for (int i = 0; i < 8; ++i) {
            file.m_sysData.AddCamera(Camera("new" + std::to_string(i)));
        }
        int result = file.Store();
        // Exit code 42 carries back three facts: Store returned 0, reported failed, and named the
        // file size error in LastError.
        bool failed = file.LastOutcome() == CSysDataFile::failed &&
                      file.LastError().find("large") != std::string::npos;
        ::_exit(result == 0 && failed ? 42 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42) << "Store did not return 0 with the write error";
    EXPECT_EQ(ReadFile(Path()), before);
    // Only the original file remains, so the failed store removed its temporary file.
    EXPECT_EQ(FolderEntries(m_dir), std::vector<std::string>{"SysData.dat"});
}

TEST_F(SysDataFileTest, AStoreThatCannotCreateItsFileChangesNothing) {
    // The folder does not exist, so no file can be created: Store still returns 1, reports
    // notOpened with the system's error text, and leaves the parent folder empty.
    CSysDataFile file((m_dir / "missing").string(), false);
    EXPECT_EQ(file.Store(), 1);
    EXPECT_EQ(file.LastOutcome(), CSysDataFile::notOpened);
    EXPECT_NE(file.LastError().find("No such file"), std::string::npos) << file.LastError();
    EXPECT_TRUE(FolderEntries(m_dir).empty());
}

TEST_F(SysDataFileTest, AStoreKeepsPermissionsAndSymbolicLinks) {
    StoreSample(0);
    // The stored file is moved into a subfolder, and its old path becomes a symbolic link to it;
    // the target is given mode 0640.
    fs::create_directory(m_dir / "real");
    fs::rename(Path(), m_dir / "real" / "SysData.dat");
    fs::create_symlink(m_dir / "real" / "SysData.dat", Path());
    ::chmod((m_dir / "real" / "SysData.dat").c_str(), 0640);

    CSysDataFile file(m_dir.string(), false);
    file.m_sysData.m_viewMode = 12;
    ASSERT_EQ(file.Store(), 1) << file.LastError();
    // After the store the path is still a link and the target keeps mode 0640, so the store writes
    // to where the link points.
    EXPECT_TRUE(fs::is_symlink(Path()));
    struct stat st {};
    ASSERT_EQ(::stat((m_dir / "real" / "SysData.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    CSysDataFile back(m_dir.string(), false);
    ASSERT_EQ(back.Load(), 1);
    EXPECT_EQ(back.m_sysData.m_viewMode, 12);
}

TEST_F(SysDataFileTest, ADamagedFileIsCopiedBeforeAnythingReplacesIt) {
    const std::string whole = StoreSample(2);
    const std::string damaged = whole.substr(0, whole.size() / 2);
    WriteFile(Path(), damaged);
    CSysDataFile file(m_dir.string(), false);
    EXPECT_EQ(file.Load(), 0);

    // tm_year counts from 1900 and tm_mon from 0, so this is 2011-03-05 14:07:09, which appears in
    // the copy's name.
    std::tm now{};
    now.tm_year = 111;
    now.tm_mon = 2;
    now.tm_mday = 5;
    now.tm_hour = 14;
    now.tm_min = 7;
    now.tm_sec = 9;
    // The copy sits next to the file and holds the damaged bytes unchanged.
    const std::string copy = file.PreserveDamaged(now);
    EXPECT_EQ(copy, Path() + ".corrupt-20110305-140709");
    EXPECT_EQ(ReadFile(copy), damaged);
    // A second copy in the same second does not overwrite the first.
    EXPECT_EQ(file.PreserveDamaged(now), Path() + ".corrupt-20110305-140709-2");

    // An empty file holds nothing to keep.
    WriteFile(Path(), "");
    EXPECT_EQ(file.PreserveDamaged(now), "");
    // Three entries remain: the empty file and the two copies.
    EXPECT_EQ(FolderEntries(m_dir).size(), 3u);
}

// Runs `check` in a child process as a user who is not the files' owner
// (nobody, when the tests run as root), and returns its exit code.
int AsAnotherUser(const std::function<int()>& check) {
    pid_t pid = fork();
    if (pid == 0) {
        // The group must be dropped before the user, since after setuid the process may no longer
        // change its group; 99 marks a failed switch. A child of a non-root run keeps its own
        // identity.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            _exit(99);
        }
        _exit(check());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SysDataFileTest, AFileThatCannotBeReadOrWrittenIsNeverReplaced) {
    // A folder where the file should be cannot be read: not a first start.
    fs::create_directory(Path());
    CSysDataFile folder(m_dir.string(), false);
    // A folder in the file's place makes the file unreadable rather than missing, so Load reports
    // unreadable instead of starting afresh.
    EXPECT_EQ(folder.Load(), 1);
    EXPECT_EQ(folder.LastOutcome(), CSysDataFile::unreadable);
    fs::remove(Path());

    // A file this user may read but not write stays as it is.
    const std::string before = StoreSample(1);
    ::chmod(m_dir.c_str(), 0755);
    ::chmod(Path().c_str(), getuid() == 0 ? 0644 : 0444);
    // The folder stays listable for the other user, and the file is readable but not writable to
    // it: 0644 when that user is nobody, 0444 when the owner itself runs the check.
    EXPECT_EQ(AsAnotherUser([this] {
                  CSysDataFile file(m_dir.string(), false);
                  // The child returns 1 unless the load succeeds normally and marks the file
                  // read-only.
                  if (file.Load() != 1 || file.LastOutcome() != CSysDataFile::done ||
                      !file.IsReadOnly()) {
                      return 1;
                  }
                  file.m_sysData.m_viewMode = 2;
                  // It returns 2 unless Store refuses with notOpened and a read-only message.
                  if (file.Store() != 1 || file.LastOutcome() != CSysDataFile::notOpened ||
                      file.LastError().find("read-only") == std::string::npos) {
                      return 2;
                  }
                  return 0;
              }),
              0);
    // Neither the file nor the folder changed.
    EXPECT_EQ(ReadFile(Path()), before);
    EXPECT_EQ(FolderEntries(m_dir), std::vector<std::string>{"SysData.dat"});

    // Mode 000: the owner who is not root cannot read it either.
    ::chmod(Path().c_str(), 0);
    // With mode 000 the other user cannot read the file, so Load reports unreadable.
    EXPECT_EQ(AsAnotherUser([this] {
                  CSysDataFile file(m_dir.string(), false);
                  file.Load();
                  return file.LastOutcome() == CSysDataFile::unreadable ? 0 : 1;
              }),
              0);
}

TEST_F(SysDataFileTest, TemporaryFilesOfKilledStoresAreRemoved) {
    StoreSample(0);
    const std::string dead = "SysData.dat.tmp-999999-0-0000abcd";
    // The first name carries a process id taken as dead, so it counts as left by a killed store.
    // The second carries the parent's id, a running process, and must stay.
    const std::string live = "SysData.dat.tmp-" + std::to_string(getppid()) + "-0-0000abcd";
    WriteFile(m_dir / dead, "half");
    WriteFile(m_dir / live, "busy");
    WriteFile(m_dir / "other.tmp-1", "not ours");
    CSysDataFile file(m_dir.string(), false);
    // One stale file is removed; the live one and a name without the SysData.dat.tmp- prefix stay.
    EXPECT_EQ(file.RemoveStaleTempFiles(), 1);
    EXPECT_EQ(FolderEntries(m_dir), (std::vector<std::string>{"SysData.dat", live, "other.tmp-1"}));
}

TEST(SysData, CameraTableAccess) {
    CSysData data;
    // AddCamera returns the new camera's index.
    EXPECT_EQ(data.AddCamera(Camera("a")), 0);
    EXPECT_EQ(data.AddCamera(Camera("b")), 1);
    EXPECT_EQ(data.AddCamera(Camera("c")), 2);
    auto names = [&data] {
        std::string s;
        for (int i = 0; i < data.GetCameraCount(); ++i) {
            s += data.GetCamera(i).m_name;
        }
        return s;
    };
    // Moving up swaps with the previous entry, so abc becomes acb; moving entry 0 down then gives
    // cab.
    EXPECT_EQ(data.MoveCameraUp(2), 1);
    EXPECT_EQ(names(), "acb");
    EXPECT_EQ(data.MoveCameraDown(0), 1);
    EXPECT_EQ(names(), "cab");
    // Moves past either end, and removals outside 0 to count-1, return 0.
    EXPECT_EQ(data.MoveCameraUp(0), 0);
    EXPECT_EQ(data.MoveCameraDown(2), 0);
    EXPECT_EQ(data.RemoveCamera(1), 1);
    EXPECT_EQ(names(), "cb");
    EXPECT_EQ(data.RemoveCamera(2), 0);
    EXPECT_EQ(data.RemoveCamera(-1), 0);
    // GetCamera throws std::out_of_range for a bad index and otherwise returns a reference into
    // m_cameras.
    EXPECT_THROW(data.GetCamera(2), std::out_of_range);
    data.GetCamera(1).m_enabled = 0;
    EXPECT_EQ(data.m_cameras[1].m_enabled, 0);
}

} // namespace

TEST_F(SysDataFileTest, OverlongTextsOfAForeignFileLoadCutAndStoreBackWhole) {
    // A file written by another tool: a camera name of 10 MB (UTF-8 "ä"s), a
    // long mail server and a long scheduler entry.
    std::string name;
    // The name is built from two-byte characters until it reaches 10 MiB.
    while (name.size() < 10 * 1024 * 1024) {
        name += "\xc3\xa4";
    }
    {
        CSysDataFile writer(m_dir.string(), false);
        CCameraData camera = Camera("front");
        camera.m_name = name;
        camera.m_alertType.m_mailServer = std::string(5000, 'm');
        camera.m_schedulerList.push_back(std::string(9000, 's'));
        writer.m_sysData.AddCamera(camera);
        writer.m_sysData.AddCamera(Camera("back"));
        ASSERT_EQ(writer.Store(), 1);
    }
    const std::string stored = ReadFile(Path());

    CSysDataFile file(m_dir.string(), false);
    ASSERT_EQ(file.Load(), 1);
    // By default Load cuts the name to 256 bytes and the mail server and the scheduler entry to
    // 4096 each; CutTextCount reports the three cuts. 256 bytes are exactly 128 whole characters,
    // so the cut name equals the first 256 bytes.
    EXPECT_EQ(file.CutTextCount(), 3u);
    const CCameraData& front = file.m_sysData.GetCamera(0);
    EXPECT_EQ(front.m_name.size(), 256u);
    EXPECT_EQ(front.m_name, name.substr(0, 256));
    EXPECT_EQ(front.m_alertType.m_mailServer, std::string(4096, 'm'));
    EXPECT_EQ(front.m_schedulerList.back(), std::string(4096, 's'));
    EXPECT_EQ(file.m_sysData.GetCamera(1).m_name, "back");

    // Unchanged, the whole texts go back into the file.
    ASSERT_EQ(file.Store(), 1);
    EXPECT_EQ(ReadFile(Path()), stored);

    // A text the user changed is stored as changed; a name cut in the middle
    // of a character keeps the character whole.
    file.m_sysData.m_cameras[0].m_name = "Front door";
    ASSERT_EQ(file.Store(), 1);
    CSysDataFile again(m_dir.string(), false);
    // With cutting turned off, the unchanged 5000-byte mail server loads whole, while the changed
    // name comes back as set.
    again.SetCutLongTexts(false);
    ASSERT_EQ(again.Load(), 1);
    EXPECT_EQ(again.m_sysData.GetCamera(0).m_name, "Front door");
    EXPECT_EQ(again.m_sysData.GetCamera(0).m_alertType.m_mailServer, std::string(5000, 'm'));
    // Cutting "ab" plus a two-byte character at 3 bytes would split that character, so only "ab"
    // is kept.
    EXPECT_EQ(CutText("ab\xc3\xa4", 3), "ab");
}
