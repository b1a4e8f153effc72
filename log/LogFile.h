#pragma once

#include <ctime>
#include <deque>
#include <string>

// Writes event log lines to the daily log file: <folder>/<yyyymmdd>log.txt.
// Each line is written with its bars turned into spaces and a CR LF ending, appended
// to whatever the file already holds.
class CLogFile {
public:
    void SetFolder(const std::string& folder) { m_folder = folder; }
    const std::string& Folder() const { return m_folder; }

    // "20110305log.txt" for 5 March 2011.
    static std::string DailyFileName(const std::tm& date);
    std::string DailyPath(const std::tm& date) const;
    // The line as it appears in the file, without its line end.
    static std::string FileForm(const std::string& line);

    // Appends every line to the file of `date`, creating the folder and the file
    // when missing. All or nothing: when any write fails the file is cut back to its
    // old length and false is returned, so the caller can keep the lines and retry.
    bool Append(const std::deque<std::string>& lines, const std::tm& date) const;

private:
    std::string m_folder;
};
