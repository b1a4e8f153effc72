/*
 * Lists the video and snapshot files of one output folder as rows for a file manager, and carries
 * out that manager's deletes and renames. ListOutputFiles reads the folder once and stats each
 * matching entry. It formats size and date with FileSizeText and FileDateText, asks the optional
 * callback whether the recorder still writes the file, and sorts the rows by name.
 * RemoveOutputFile and RenameOutputFile act on such a row and refuse rows marked as being written.
 * Each returns "" on success, else the text for the user's message box, and a successful rename
 * updates the row's name in place.
 */
#include "files/OutputFileList.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name must be strictly longer than the suffix, so a name that is only ".avi" never matches,
// and an empty suffix matches every non-empty name.
bool EndsWithNoCase(const std::string& name, const std::string& end) {
    return name.size() > end.size() &&
           ::strcasecmp(name.c_str() + name.size() - end.size(), end.c_str()) == 0;
}

std::string WithoutTrailingSlash(std::string folder) {
    // Drops every trailing '/' but keeps a lone "/", so "/rec//" becomes "/rec"; Path() then adds
    // the one separator.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

// A name that stays inside its folder: no separator, not "." or "..".
bool IsPlainName(const std::string& name) {
    // An embedded NUL is refused too: the C call would cut the name short there.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

std::vector<SOutputFileRow> ListOutputFiles(const std::string& folder, const std::string& extension,
                                            const BeingWrittenFn& beingWritten) {
    std::vector<SOutputFileRow> rows;
    const std::string dir = WithoutTrailingSlash(folder);
    // A missing or unreadable folder gives an empty list, not an error.
    DIR* stream = ::opendir(dir.c_str());
    if (stream == nullptr) {
        return rows;
    }
    // Entries are stat'ed relative to the open directory's descriptor, so the bare entry name is
    // enough.
    const int dirFd = ::dirfd(stream);
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        // Hidden files (the recorder's and the writers' temporaries among
        // them) are never shown.
        if (name.empty() || name[0] == '.' || !EndsWithNoCase(name, extension)) {
            continue;
        }
        struct stat info {};
        // Flags 0 make fstatat follow symbolic links, so a link to a regular file is listed with
        // its target's size and time; folders and other kinds are skipped.
        if (::fstatat(dirFd, name.c_str(), &info, 0) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        SOutputFileRow row;
        row.name = name;
        row.folder = dir;
        row.bytes = static_cast<uint64_t>(info.st_size);
        row.sizeText = FileSizeText(row.bytes);
        row.modified = info.st_mtime;
        row.dateText = FileDateText(info.st_mtime);
        // An empty callback means no file is being written.
        row.beingWritten = beingWritten && beingWritten(row.Path());
        rows.push_back(std::move(row));
    }
    ::closedir(stream);
    // Plain byte comparison, case-sensitive, so "B.avi" sorts before "a.avi".
    std::sort(rows.begin(), rows.end(),
              [](const SOutputFileRow& a, const SOutputFileRow& b) { return a.name < b.name; });
    return rows;
}

std::string FileSizeText(uint64_t bytes) {
    // The whole size counts: a video of 5 GB is not shown as 1 GB.
    if (bytes <= 1024) {
        return std::to_string(bytes);
    }
    return std::to_string(bytes / 1024) + "KB";
}

std::string FileDateText(std::time_t time) {
    std::tm local{};
    if (::localtime_r(&time, &local) == nullptr) {
        return "";
    }
    char text[128];
    // strftime returns 0 when the text would not fit, which gives "".
    const std::size_t n = std::strftime(text, sizeof text, "%A, %B %d, %Y", &local);
    return std::string(text, n);
}

bool CanViewOutputFile(const std::string& name) {
    // Matches anywhere in the name and is case-sensitive, unlike the listing's case-blind suffix
    // test.
    return name.find(".jpg") != std::string::npos || name.find(".avi") != std::string::npos;
}

std::string RemoveQuestionText(const std::string& path) {
    return "Do you want to delete the file " + path + "?";
}

std::string RemoveFailedText(const std::string& path) {
    return "Failed to delete the file " + path;
}

std::string RemoveOutputFile(const SOutputFileRow& row) {
    const std::string path = row.Path();
    // A file still being written is refused without touching the disk, with the same text as a
    // failed unlink.
    if (row.beingWritten || ::unlink(path.c_str()) != 0) {
        return RemoveFailedText(path);
    }
    return "";
}

std::string CheckNewFileName(const std::string& oldName, const std::string& newName) {
    // Only exact byte equality is refused; a name that differs in case or spacing passes, and the
    // rename itself checks IsPlainName later.
    return newName == oldName ? kRenameSameNameText : "";
}

std::string RenameOutputFile(SOutputFileRow& row, const std::string& newName) {
    const std::string from = row.Path();
    const std::string to = row.folder + "/" + newName;
    // One text serves every failure and is built before any attempt.
    const std::string failed = "Failed to rename the file name from " + from + " to " + to +
                               ".Please check whether you already have the same name file.";
    if (row.beingWritten || !IsPlainName(newName)) {
        return failed;
    }
    // Never replaces: a link fails when the new name exists, and only then
    // does the old name go.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        // Only a kernel or filesystem lacking renameat2 or its no-replace flag falls back to link
        // and unlink; any other error, such as an existing target, fails here.
        if (errno != EINVAL && errno != ENOSYS) {
            return failed;
        }
        if (::link(from.c_str(), to.c_str()) != 0) {
            return failed;
        }
        ::unlink(from.c_str());
    }
    // The folder stays the same, so Path() now names the renamed file.
    row.name = newName;
    return "";
}
