#pragma once

#include <ctime>
#include <string>
#include <vector>

class CLogFile;

// Every event log line not yet in its daily file also sits in a journal file in
// the log folder, appended as it is written, so a crash or a power cut loses
// nothing: the next start moves what a journal holds into the daily files.
// Each line is one self-delimiting record: a record mark, its length and a
// checksum, the line, a newline. A record torn by a full disk or a crash is
// recognised and dropped on replay, and the records after it still replay.
// Journals of plain lines (the earlier form) are read as well. The writes are
// not synced, so the cost per line is one small write.
class CLogJournal {
public:
    // The byte that starts a record; log lines carry no control characters.
    static constexpr char kRecordMark = '\x1e';
    // Hidden, so the sweep of old daily files never takes it.
    static constexpr const char* kFileName = ".journal";

    ~CLogJournal();

    // The log folder; closes the journal of the previous folder.
    void SetFolder(const std::string& folder);
    std::string Path() const;

    // Appends one line; false when the journal cannot be written (the line
    // stays in memory all the same). A record written only in part is cut
    // off again where the disk allows it.
    bool Append(const std::string& line);
    // Empties the journal after its lines reached their daily file.
    void Clear();

    // Appends the lines a journal left by an earlier run holds to the daily
    // files of their dates (lines without a readable date go to `today`'s) and
    // empties it. Returns the number of lines recovered, -1 when they could
    // not be written (the journal is then kept for the next start).
    int Recover(const CLogFile& file, const std::tm& today);

    // The record of one line, and the lines of a journal's content: whole
    // records and plain lines in order, torn records left out.
    static std::string Record(const std::string& line);
    static std::vector<std::string> Parse(const std::string& content);

private:
    bool EnsureOpen();
    void CloseFile();

    std::string m_folder;
    int m_fd = -1;
};
