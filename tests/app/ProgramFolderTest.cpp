#include "app/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ProgramFolderTest, FirstGivenSourceWins) {
    struct SCase {
        const char* name;
        SProgramFolderInputs in;
        std::string folder;
    };
    const SProgramFolderInputs all{"/data/cli/", "/data/env", "/opt/vigilo",
                                   true,         "/xdg",      "/home/a"};
    auto without = [&](auto change) {
        SProgramFolderInputs in = all;
        change(in);
        return in;
    };
    const SCase cases[] = {
        {"option first", all, "/data/cli"},
        {"then VIGILO_HOME", without([](auto& in) { in.programDirArg.clear(); }), "/data/env"},
        {"then a writable program folder", without([](auto& in) {
             in.programDirArg.clear();
             in.vigiloHome.clear();
         }),
         "/opt/vigilo"},
        {"installed copy in a writable folder (root's /usr/bin): XDG data home",
         without([](auto& in) {
             in.programDirArg.clear();
             in.vigiloHome.clear();
             in.exeFolderInstalled = true;
         }),
         "/xdg/vigilo"},
        {"read-only install: XDG data home", without([](auto& in) {
             in.programDirArg.clear();
             in.vigiloHome.clear();
             in.exeFolderWritable = false;
         }),
         "/xdg/vigilo"},
        {"no XDG data home: ~/.local/share", without([](auto& in) {
             in.programDirArg.clear();
             in.vigiloHome.clear();
             in.exeFolderWritable = false;
             in.xdgDataHome.clear();
         }),
         "/home/a/.local/share/vigilo"},
        {"relative XDG data home is ignored", without([](auto& in) {
             in.programDirArg.clear();
             in.vigiloHome.clear();
             in.exeFolderWritable = false;
             in.xdgDataHome = "data";
         }),
         "/home/a/.local/share/vigilo"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveProgramFolder(c.in), c.folder) << c.name;
    }
}

TEST(ProgramFolderTest, ThisProcess) {
    const std::string exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_TRUE(std::filesystem::equivalent(exe, "/proc/self/exe"));

    // An option given relative to the working folder is made absolute.
    const auto expected = (std::filesystem::current_path() / "cam").lexically_normal().string();
    EXPECT_EQ(ProgramFolder("cam/"), expected);
}
