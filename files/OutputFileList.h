#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// One row of the file manager's lists: a video or a snapshot in its output folder.
struct SOutputFileRow {
    std::string name;     // "Name": as the folder holds it
    std::string sizeText; // "Size": FileSizeText
    std::string folder;   // "Path": the folder, without a trailing "/"
    std::string dateText; // "Date": the long date of the last change
    uint64_t bytes = 0;
    std::time_t modified = 0;
    // A video the recorder still writes: it may be viewed, not removed or renamed.
    bool beingWritten = false;

    std::string Path() const { return folder + "/" + name; }
};

// Tells whether a file is still being written (a running recording).
using BeingWrittenFn = std::function<bool(const std::string& path)>;

// The files of one output folder whose names end in `extension` (".avi",
// ".jpg"; letter case ignored), without its subfolders and without hidden
// files, sorted by name. A missing or unreadable folder gives no rows.
std::vector<SOutputFileRow> ListOutputFiles(const std::string& folder, const std::string& extension,
                                            const BeingWrittenFn& beingWritten = {});

// "1024" up to 1024 bytes, else whole kilobytes rounded down: "1KB", "3072KB".
std::string FileSizeText(uint64_t bytes);
// The long date of a time in local time, "Thursday, March 07, 2024"; "" when
// the time cannot be converted.
std::string FileDateText(std::time_t time);

// Whether a row's file may be opened by "View" (the name contains ".jpg" or ".avi").
bool CanViewOutputFile(const std::string& name);

// The question "Remove" asks, and the box shown when the deletion fails.
std::string RemoveQuestionText(const std::string& path);
std::string RemoveFailedText(const std::string& path);
// Deletes the row's file; "" on success, else the text to show.
std::string RemoveOutputFile(const SOutputFileRow& row);

// The rename dialog's refusal of a new name equal to the old one.
inline constexpr const char* kRenameSameNameText =
    "Sorry, the new name should be different from the old name.";
// "" when the rename dialog may close with the new name, else its refusal.
std::string CheckNewFileName(const std::string& oldName, const std::string& newName);
// Renames the row's file within its folder, never replacing a file; on
// success the row takes the new name and "" is returned, else the text to
// show (the row and the disk stay as they were). A name that would leave the
// folder ("a/b", "..") fails the same way.
std::string RenameOutputFile(SOutputFileRow& row, const std::string& newName);
