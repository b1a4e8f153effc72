#pragma once

#include <ctime>
#include <string>

class CLogFile;

// Every event log line not yet in its daily file also sits in a journal file in
// the log folder, appended as it is written, so a crash or a power cut loses
// nothing: the next start moves what a journal holds into the daily files.
// Lines are written unchanged, one per line; the writes are not synced, so the
// cost per line is one small write.
class CLogJournal {
public:
    // Hidden, so the sweep of old daily files never takes it.
    static constexpr const char* kFileName = ".journal";

    ~CLogJournal();

    // The log folder; closes the journal of the previous folder.
    void SetFolder(const std::string& folder);
    std::string Path() const;

    // Appends one line; false when the journal cannot be written (the line
    // stays in memory all the same).
    bool Append(const std::string& line);
    // Empties the journal after its lines reached their daily file.
    void Clear();

    // Appends the lines a journal left by an earlier run holds to the daily
    // files of their dates (lines without a readable date go to `today`'s) and
    // empties it. Returns the number of lines recovered, -1 when they could
    // not be written (the journal is then kept for the next start).
    int Recover(const CLogFile& file, const std::tm& today);

private:
    bool EnsureOpen();
    void CloseFile();

    std::string m_folder;
    int m_fd = -1;
};
