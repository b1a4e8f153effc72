#pragma once

#include <ctime>
#include <string>

#include "config/ArchiveFields.h"
#include "config/SysData.h"

// Owns the configuration graph and its file, "SysData.dat" in the program
// folder: the signature string followed by the root's fields.
class CSysDataFile {
public:
    static constexpr const char* signature = "SysData Manager - StoreObject";
    static constexpr const char* fileName = "SysData.dat";

    // What the last Load or Store came to, for callers that need more than
    // the 1/0 result (the command-line tool, error messages).
    enum EOutcome {
        done,       // loaded or stored
        notOpened,  // the file (or, storing, its temporary file) could not be opened
        notConfig,  // loading: no signature, or nothing after it; defaults kept
        failed,     // an archive or file error; see LastError()
        unreadable, // loading: the file exists but cannot be read (permissions, I/O)
    };

    // Builds a default graph for programFolder and sets m_path to
    // programFolder + "/SysData.dat". With createFolders, also creates the
    // default video, snapshot and log folders where missing.
    explicit CSysDataFile(std::string programFolder, bool createFolders = true);

    // Returns 1 when the file loaded, is missing or unreadable, or is not a
    // configuration file (defaults stay); 0 when reading failed part way:
    // the fields read so far keep their new values, the rest keep theirs.
    int Load();

    // Writes a temporary file in the same folder, flushes it to disk and
    // renames it over the file, so the previous file survives any failure or
    // interruption. Returns 1 when stored or when the temporary file could
    // not be created or the file is read-only (nothing changed; LastOutcome()
    // is then notOpened); 0 when writing failed (the previous file is left as
    // it was). Never writes in place.
    int Store();

    // The file exists but this user may not replace it (mode 0444, or owned by
    // another user): Store then writes nothing. Known after Load.
    bool IsReadOnly() const { return m_readOnly; }

    // Copies the file as it is to "SysData.dat.corrupt-YYYYMMDD-HHMMSS" next to
    // it, so that a damaged file is never lost when the settings are stored
    // later. Returns the copy's path, or "" when there was nothing to copy or
    // the copy failed (LastError() says why).
    std::string PreserveDamaged(const std::tm& now);

    // Removes temporary files that a store killed part way left next to the
    // file ("SysData.dat.tmp-<pid>-..."); those of a live process stay.
    // Returns how many went.
    int RemoveStaleTempFiles();

    // Load cuts texts longer than their field allows (StoredTextLimit), so
    // that what the program shows and logs stays small; Store writes them
    // back whole while unchanged. Off: texts load as they are (the
    // command-line tool, which shows the file as it is).
    void SetCutLongTexts(bool cut) { m_cutLongTexts = cut; }
    // How many texts the last Load cut.
    std::size_t CutTextCount() const { return m_longTexts.Count(); }

    EOutcome LastOutcome() const { return m_lastOutcome; }
    const std::string& LastError() const { return m_lastError; }

    CSysData m_sysData;
    std::string m_path;

private:
    void SetOutcome(EOutcome outcome, std::string error = {});

    EOutcome m_lastOutcome = done;
    bool m_readOnly = false;
    bool m_cutLongTexts = true;
    CLongTexts m_longTexts;
    std::string m_lastError;
};
