#pragma once

#include <string>
#include <sys/stat.h>

// The line that ends an alert recording, "<end text><file>", with " failed."
// when no file came of it: the writer removes a file the disk took no frame
// of, and such a recording must not read as one that worked.
inline std::string RecordingEndLine(const std::string& endText, const std::string& file) {
    struct stat info {};
    const bool kept = !file.empty() && ::stat(file.c_str(), &info) == 0 && info.st_size > 0;
    return endText + file + (kept ? "" : " failed.");
}
