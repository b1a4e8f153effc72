#include "app/ShippedData.h"

#include "support/TestFilesAndSockets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ShippedDataTest, ShippedFilesAreCopiedWhenMissing) {
    CTempFolder folder("shipped");
    for (const char* name :
         {"camera1-1.htm", "camera2-3.htm", "camera16-6.htm", "auth_first.htm", "auth_again.htm"}) {
        WriteTestFile(folder / ("sysdata/" + std::string(name)), std::string("T:") + name);
    }
    const std::string target = folder / "program/sysdata";
    WriteTestFile(target + "/camera1-1.htm", "the user's own");
    EXPECT_EQ(CopyMissingFiles(folder / "sysdata", target), 4);
    EXPECT_EQ(ReadTestFile(target + "/camera1-1.htm"), "the user's own");
    EXPECT_EQ(ReadTestFile(target + "/camera2-3.htm"), "T:camera2-3.htm");
    EXPECT_EQ(CopyMissingFiles(folder / "sysdata", target), 0);

    // The build tree's copy is found for a program that has none beside it.
    const std::string shipped = ShippedSysDataFolder("/nonexistent/bin/vigilo");
    EXPECT_EQ(fs::path(shipped), fs::path(VIGILO_SOURCE_DIR) / "sysdata");
    // A program folder beside the program (a run from the build tree) holds
    // copies of the templates in sysdata/: not the shipped data, which has
    // its skins too (a portable copy).
    const std::string program = folder / "portable/vigilo";
    WriteTestFile(folder / "portable/sysdata/camera1-1.htm", "copy");
    EXPECT_EQ(fs::path(ShippedSysDataFolder(program)), fs::path(VIGILO_SOURCE_DIR) / "sysdata");
    fs::create_directories(folder / "portable/sysdata/skins");
    EXPECT_EQ(fs::path(ShippedSysDataFolder(program)), fs::path(folder / "portable/sysdata"));
}

} // namespace
