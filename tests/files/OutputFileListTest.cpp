/*
 * Tests the listing of recorded output files, their size texts, and the delete and rename actions
 * on listed rows. ListOutputFiles builds rows that carry name, folder, size text, date text and a
 * being-written flag from an optional predicate. The remove and rename calls then act on those
 * rows. They return an empty string on success or a failure text meant for the user.
 */
#include "files/OutputFileList.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

void WriteBytes(const std::string& path, std::size_t bytes) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is listed.
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

std::vector<std::string> Names(const std::vector<SOutputFileRow>& rows) {
    std::vector<std::string> names;
    for (const SOutputFileRow& row : rows) {
        names.push_back(row.name);
    }
    return names;
}

// Sizes up to 1024 show as bytes; above that, whole kilobytes rounded down, e.g. 1500 / 1024 gives
// "1KB", and 5368709120 bytes give 5242880KB, so the count must not be cut to 32 bits.
TEST(OutputFileListTest, SizeTextsAreBytesUpTo1024ThenWholeKilobytes) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0"},
                 {1024, "1024"},
                 {1025, "1KB"},
                 {1500, "1KB"},
                 {2048, "2KB"},
                 {3145728, "3072KB"},
                 // Past 4 GB the whole size still counts.
                 {5368709120ULL, "5242880KB"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FileSizeText(c.bytes), c.text) << c.bytes;
    }
}

TEST(OutputFileListTest, ListsOnlyVisibleFilesOfTheKindInTheFolderItself) {
    CTempFolder folder("files");
    // b.avi is 1500 bytes, so its row shows "1KB".
    WriteBytes(folder / "b.avi", 1500);
    WriteBytes(folder / "a.AVI", 10);
    WriteBytes(folder / ".hidden.avi", 10);
    WriteBytes(folder / "note.txt", 10);
    std::filesystem::create_directories(folder / "sub.avi");
    std::filesystem::create_directories(folder / "deeper");
    WriteBytes(folder / "deeper/c.avi", 10);

    // The trailing slash is dropped from each row's folder. The extension matches without regard
    // to case, while hidden files, other extensions, folders named like files and files in
    // subfolders are left out; rows come back in name order.
    const auto rows = ListOutputFiles(folder.Path() + "/", ".avi", [&](const std::string& path) {
        return path == folder / "b.avi";
    });
    ASSERT_EQ(Names(rows), (std::vector<std::string>{"a.AVI", "b.avi"}));
    EXPECT_EQ(rows[1].sizeText, "1KB");
    EXPECT_EQ(rows[1].folder, folder.Path());
    EXPECT_EQ(rows[1].Path(), folder / "b.avi");
    EXPECT_FALSE(rows[1].dateText.empty());
    EXPECT_FALSE(rows[0].beingWritten);
    EXPECT_TRUE(rows[1].beingWritten);
    // Upper-case JPG is listed but not opened by "View".
    EXPECT_FALSE(CanViewOutputFile("a.AVI"));
    EXPECT_TRUE(CanViewOutputFile("b.avi"));

    // A missing folder yields no rows, and the being-written predicate may be left out.
    EXPECT_TRUE(ListOutputFiles(folder / "missing", ".avi").empty());
}

TEST(OutputFileListTest, RemoveDeletesAndRefusesAFileBeingRecorded) {
    CTempFolder folder("files");
    WriteBytes(folder / "a.avi", 10);
    WriteBytes(folder / "b.avi", 10);
    auto rows = ListOutputFiles(folder.Path(), ".avi",
                                [&](const std::string& path) { return path == folder / "b.avi"; });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(RemoveQuestionText(rows[0].Path()),
              "Do you want to delete the file " + folder / "a.avi" + "?");
    // Success returns an empty string, and the file is gone afterwards.
    EXPECT_EQ(RemoveOutputFile(rows[0]), "");
    EXPECT_FALSE(std::filesystem::exists(folder / "a.avi"));
    // Already gone, or still written by the recorder: the failure text.
    EXPECT_EQ(RemoveOutputFile(rows[0]), "Failed to delete the file " + folder / "a.avi");
    // b.avi is refused because the predicate reports it as being recorded, and it stays on disk.
    EXPECT_EQ(RemoveOutputFile(rows[1]), "Failed to delete the file " + folder / "b.avi");
    EXPECT_TRUE(std::filesystem::exists(folder / "b.avi"));
}

TEST(OutputFileListTest, RenameNeverReplacesAndNeverLeavesTheFolder) {
    CTempFolder folder("files");
    WriteBytes(folder / "a.jpg", 3);
    WriteBytes(folder / "b.jpg", 5);
    std::filesystem::create_directories(folder / "sub");
    auto rows = ListOutputFiles(folder.Path(), ".jpg");
    ASSERT_EQ(rows.size(), 2u);
    SOutputFileRow& a = rows[0];

    // Renaming to the identical name gives the fixed same-name text, but a change of letter case
    // alone is accepted.
    EXPECT_EQ(CheckNewFileName("a.jpg", "a.jpg"), kRenameSameNameText);
    EXPECT_EQ(CheckNewFileName("a.jpg", "A.jpg"), "");

    const std::string clash = "Failed to rename the file name from " + folder / "a.jpg" + " to " +
                              folder / "b.jpg" +
                              ".Please check whether you already have the same name file.";
    // A taken name is refused rather than replaced: the row keeps its name and the other file
    // keeps its 5 bytes.
    EXPECT_EQ(RenameOutputFile(a, "b.jpg"), clash);
    EXPECT_EQ(a.name, "a.jpg");
    EXPECT_EQ(std::filesystem::file_size(folder / "b.jpg"), 5u);

    // Names that reach into a subfolder or the parent, or are empty, are all refused, and the file
    // stays where it was.
    for (const char* escape : {"sub/x.jpg", "../x.jpg", "..", ""}) {
        EXPECT_NE(RenameOutputFile(a, escape), "") << escape;
        EXPECT_TRUE(std::filesystem::exists(folder / "a.jpg")) << escape;
    }

    // Spaces and a different extension are allowed; a successful rename updates the row's name.
    EXPECT_EQ(RenameOutputFile(a, "front door.png"), "");
    EXPECT_EQ(a.name, "front door.png");
    EXPECT_TRUE(std::filesystem::exists(folder / "front door.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "a.jpg"));
}

} // namespace
