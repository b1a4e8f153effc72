#include "app/ConfigStore.h"

#include "app/ViewState.h"
#include "base/PathJoin.h"
#include "config/SysDataFile.h"

#include <filesystem>
#include <system_error>

CConfigStore::CConfigStore(CSysDataFile& file, std::string programFolder, const CViewState& view)
    : m_file(file), m_programFolder(std::move(programFolder)), m_view(view) {}

void CConfigStore::Start() {
    CSysData& sys = m_file.m_sysData;
    const CGeneralData& general = sys.m_general;
    // The pre-event segments go to "cache" in the program folder.
    for (const std::string& folder : {general.m_videoDir, general.m_snapshotDir, general.m_logDir,
                                      JoinPath(m_programFolder, "cache")}) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
    }
    sys.m_sessionList.clear();
}

void CConfigStore::Stop() {
    m_file.m_sysData.m_viewMode = m_view.ViewMode();
    m_file.Store();
}
