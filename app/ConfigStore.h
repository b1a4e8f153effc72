#pragma once

#include "app/Component.h"

#include <string>

class CSysDataFile;
class CViewState;

// The configuration's share of start-up and exit: the working folders and an
// empty session list at start; the view mode and the whole file stored at exit.
class CConfigStore : public CComponent {
public:
    CConfigStore(CSysDataFile& file, std::string programFolder, const CViewState& view);

    void Start() override;
    // A failed store is not reported; the exit goes on.
    void Stop() override;

private:
    CSysDataFile& m_file;
    std::string m_programFolder;
    const CViewState& m_view;
};
