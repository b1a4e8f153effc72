/*
 * Carries the settings file through start-up and exit. CheckLoadedFile runs right after the load
 * and only collects findings in m_findings. Start then makes the working folders, empties the
 * session list, removes stale temporary files and tells each finding through Tell, which both logs
 * it and shows it as a warning. Stop puts the current view mode into the data and stores the file,
 * unless the file is read-only, and tells of a store that did not end as done.
 */
#include "app/ConfigStore.h"

#include "app/UserNotifier.h"
#include "app/ViewState.h"
#include "base/AppName.h"
#include "base/Clock.h"
#include "base/PathJoin.h"
#include "config/SysDataFile.h"

#include <filesystem>
#include <system_error>

CConfigStore::CConfigStore(CSysDataFile& file, std::string programFolder, const CViewState& view,
                           CClock& clock, CUserNotifier& notifier, LogFn log)
    : m_file(file), m_programFolder(std::move(programFolder)), m_view(view), m_clock(clock),
      m_notifier(notifier), m_log(std::move(log)) {}

void CConfigStore::CheckLoadedFile() {
    const CSysDataFile::EOutcome outcome = m_file.LastOutcome();
    // A failed or notConfig load is copied aside first; when no copy was made, only a failed load
    // becomes a finding, so a notConfig file without a copy is not reported.
    if (outcome == CSysDataFile::failed || outcome == CSysDataFile::notConfig) {
        const std::string problem = m_file.LastError();
        const std::string copy = m_file.PreserveDamaged(m_clock.LocalTime());
        if (!copy.empty()) {
            m_findings.push_back("The settings file is damaged (" + problem +
                                 "); what could be read is used, and the original file was "
                                 "kept as " +
                                 copy);
        } else if (outcome == CSysDataFile::failed) {
            m_findings.push_back("The settings file is damaged (" + problem +
                                 "); what could be read is used");
        }
    }
    if (m_file.IsReadOnly()) {
        m_findings.push_back("The settings file " + m_file.m_path +
                             " cannot be written by this user; changes to the settings will not "
                             "be saved");
    }
}

void CConfigStore::Tell(const std::string& text) {
    m_log(text);
    m_notifier.Show(kAppName, text, CUserNotifier::EIcon::Warning);
}

void CConfigStore::Start() {
    CSysData& sys = m_file.m_sysData;
    const CGeneralData& general = sys.m_general;
    // The pre-event segments go to "cache" in the program folder.
    for (const std::string& folder : {general.m_videoDir, general.m_snapshotDir, general.m_logDir,
                                      JoinPath(m_programFolder, "cache")}) {
        // The error_code overload keeps a folder that cannot be made from throwing out of
        // start-up.
        std::error_code error;
        std::filesystem::create_directories(folder, error);
    }
    sys.m_sessionList.clear();
    m_file.RemoveStaleTempFiles();
    for (const std::string& finding : m_findings) {
        Tell(finding);
    }
    // Emptied so that a later Start does not tell the same findings again.
    m_findings.clear();
}

void CConfigStore::Stop() {
    // A read-only file was announced at start; it stays as it is.
    if (m_file.IsReadOnly()) {
        return;
    }
    // Taken from the view just before storing, so the file holds the mode in use at exit.
    m_file.m_sysData.m_viewMode = m_view.ViewMode();
    m_file.Store();
    if (m_file.LastOutcome() != CSysDataFile::done) {
        Tell("Failed to store the settings: " + m_file.LastError());
    }
}
