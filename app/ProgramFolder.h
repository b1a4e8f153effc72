#pragma once

#include <string>

// The program folder is Vigilo's data root (SysData.dat, log/, cache/, webserver/,
// the output folders). It is, in order: --program-dir DIR; $VIGILO_HOME; the
// executable's folder when writable (a portable install) and not an installed
// copy; $XDG_DATA_HOME/vigilo, or ~/.local/share/vigilo.

struct SProgramFolderInputs {
    std::string programDirArg; // the --program-dir value, empty when not given
    std::string vigiloHome;    // $VIGILO_HOME
    std::string exeFolder;     // the folder of the running executable
    bool exeFolderWritable = false;
    std::string xdgDataHome; // $XDG_DATA_HOME
    std::string home;        // $HOME
    // The executable is an installed copy (its shipped data lies in
    // ../share/vigilo): even when its folder is writable, as /usr/bin is for
    // root, that folder is no place for the user's data.
    bool exeFolderInstalled = false;
};

// Picks the folder from the inputs alone. The result never ends in "/" (except "/").
std::string ResolveProgramFolder(const SProgramFolderInputs& inputs);

// The running executable's full path (from /proc/self/exe); empty when unknown.
std::string ExecutablePath();

// ResolveProgramFolder() for this process: reads the environment and the
// executable's location. Relative paths are made absolute.
std::string ProgramFolder(const std::string& programDirArg);

// What a start with the desktop session must pass as --program-dir to run on
// programFolder: "" when that start finds the folder by itself (it has no
// --program-dir and no $VIGILO_HOME of a terminal), else the folder.
std::string ProgramDirForSessionStart(const std::string& programFolder);
std::string ProgramDirForSessionStart(const std::string& programFolder,
                                      SProgramFolderInputs inputs);
