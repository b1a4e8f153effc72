/*
 * Holds the application-wide settings. The constructor points the three output folders into the
 * program folder, CreateFolders makes them on disk, and Fields lists every stored value in stored
 * order for the archive and JSON visitors. Reordering the calls in Fields or changing a field's
 * kind shifts every later value in the stored stream.
 */
#include "config/GeneralData.h"

#include <filesystem>
#include <system_error>

#include "base/PathJoin.h"
#include "config/FieldVisitor.h"

CGeneralData::CGeneralData(const std::string& programFolder)
    : m_videoDir(JoinPath(programFolder, "video_output")),
      m_snapshotDir(JoinPath(programFolder, "snapshot_output")),
      m_logDir(JoinPath(programFolder, "log")) {}

// Every folder is attempted even after one fails, and errors land in ec instead of throwing.
// Success is judged by is_directory afterwards, so a folder that already existed counts as
// present, while a plain file at that path gives 0.
int CGeneralData::CreateFolders() const {
    int result = 1;
    for (const std::string* dir : {&m_videoDir, &m_snapshotDir, &m_logDir}) {
        std::error_code ec;
        // The result of create_directories is not used because it is also false when the folder
        // already exists.
        std::filesystem::create_directories(*dir, ec);
        if (!std::filesystem::is_directory(*dir, ec)) {
            result = 0;
        }
    }
    return result;
}

// reservedG6 and reservedG7 go through Int32Array as exactly seven and three int32 with no count,
// so resizing either array changes the stored layout.
void CGeneralData::Fields(CFieldVisitor& v) {
    v.Int32("startWithWindows", m_startWithWindows);
    v.Int32("minimizeOnStartup", m_minimizeOnStartup);
    v.Int32("showNotification", m_showNotification);
    v.Int32("reservedG1", m_reservedG1);
    v.Int32("alertOnStartup", m_alertOnStartup);
    v.Int32("reservedG2", m_reservedG2);
    v.String("reservedG3", m_reservedG3);
    v.Int32("searchNewCameras", m_searchNewCameras);
    v.String("videoDir", m_videoDir);
    v.String("snapshotDir", m_snapshotDir);
    v.String("videoNameFormat", m_videoNameFormat);
    v.String("snapshotNameFormat", m_snapshotNameFormat);
    v.String("reservedG4", m_reservedG4);
    v.Int32("minimizeToTray", m_minimizeToTray);
    v.Int32("noLogSaveOnExit", m_noLogSaveOnExit);
    v.Int32("disableLogging", m_disableLogging);
    v.Int32("videoFreeSpaceCheck", m_videoFreeSpaceCheck);
    v.Int32("videoFreeSpaceMB", m_videoFreeSpaceMB);
    v.Int32("videoDeleteOld", m_videoDeleteOld);
    v.Int32("videoDeleteDays", m_videoDeleteDays);
    v.Int32("videoDeleteOldest", m_videoDeleteOldest);
    v.Int32("videoDeleteMB", m_videoDeleteMB);
    v.Int32("snapshotFreeSpaceCheck", m_snapshotFreeSpaceCheck);
    v.Int32("snapshotFreeSpaceMB", m_snapshotFreeSpaceMB);
    v.Int32("snapshotDeleteOld", m_snapshotDeleteOld);
    v.Int32("snapshotDeleteDays", m_snapshotDeleteDays);
    v.Int32("snapshotDeleteOldest", m_snapshotDeleteOldest);
    v.Int32("snapshotDeleteMB", m_snapshotDeleteMB);
    v.Int32("logDeleteOld", m_logDeleteOld);
    v.Int32("logDeleteDays", m_logDeleteDays);
    v.Int32("reservedG5", m_reservedG5);
    v.Int32Array("reservedG6", m_reservedG6);
    v.Int32("cycleStandard", m_cycleStandard);
    v.Int32Array("reservedG7", m_reservedG7);
    v.Int32("cycle3H", m_cycle3H);
    v.Int32("cycle3V", m_cycle3V);
    v.Int32("cycle4H", m_cycle4H);
    v.Int32("cycle4V", m_cycle4V);
    v.Int32("cycle800", m_cycle800);
    v.Int32("cycle1024", m_cycle1024);
    v.Int32("cycle4x800", m_cycle4x800);
    v.Int32("cycle4x1024", m_cycle4x1024);
    v.Int32("cycle9x800", m_cycle9x800);
    v.Int32("cycle9x1024", m_cycle9x1024);
    v.String("logDir", m_logDir);
    v.Int32("showWelcome", m_showWelcome);
}
