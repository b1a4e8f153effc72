#pragma once

#include <string>

// Starting Vigilo with the user's desktop session: an autostart desktop entry,
// <config home>/autostart/vigilo.desktop, whose Exec is the program's full path.

enum class EAutostartResult {
    Unchanged, // the setting did not change: nothing touched
    Written,
    Removed,
    Failed, // the entry could not be written or removed (the user is not told)
};

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::string AutostartConfigHome();
std::string AutostartEntryPath(const std::string& configHome);

// The Exec value for a program path, with "--program-dir <programFolder>" when
// a folder is given: each argument quoted when it holds a character the
// desktop entry format reserves, and escaped for the entry's string syntax.
std::string DesktopExecValue(const std::string& programPath, const std::string& programFolder = {});
std::string AutostartEntryText(const std::string& programPath,
                               const std::string& programFolder = {});

// Writes (replacing) or removes the entry. Removing a missing entry succeeds.
bool WriteAutostartEntry(const std::string& programPath, const std::string& configHome,
                         const std::string& programFolder = {});
bool RemoveAutostartEntry(const std::string& configHome);

// Applies a change of the start-with-system setting: 0 -> 1 writes the entry with
// the current program path (and programFolder, when the session's start would
// not find it by itself), 1 -> 0 removes it, no change touches nothing.
EAutostartResult ApplyStartWithSystem(int oldValue, int newValue, const std::string& programPath,
                                      const std::string& configHome,
                                      const std::string& programFolder = {});
