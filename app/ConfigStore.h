#pragma once

#include "app/Component.h"

#include <functional>
#include <string>
#include <vector>

class CClock;
class CSysDataFile;
class CUserNotifier;
class CViewState;

// The configuration's share of start-up and exit: the working folders, an
// empty session list and the checks of the loaded file at start; the view
// mode and the whole file stored at exit. A file that cannot be trusted is
// never replaced silently: a damaged one is copied aside first, a read-only
// one is left alone, and a failed store is logged and shown.
class CConfigStore : public CComponent {
public:
    using LogFn = std::function<void(const std::string& text)>;

    CConfigStore(CSysDataFile& file, std::string programFolder, const CViewState& view,
                 CClock& clock, CUserNotifier& notifier, LogFn log);

    // Right after the file was loaded, before anything may store it: keeps a
    // copy of a damaged file. What it found is told at Start, once the log runs.
    void CheckLoadedFile();

    void Start() override;
    void Stop() override;

private:
    void Tell(const std::string& text);

    CSysDataFile& m_file;
    std::string m_programFolder;
    const CViewState& m_view;
    CClock& m_clock;
    CUserNotifier& m_notifier;
    LogFn m_log;
    std::vector<std::string> m_findings;
};
