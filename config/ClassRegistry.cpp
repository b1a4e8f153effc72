/*
 * Maps each registered configuration class name to its schema number and a factory. Find walks the
 * fixed table by exact name, and Create calls the found entry's factory, so a class can be created
 * by name only if it has a row in the table.
 */
#include "config/ClassRegistry.h"

#include <array>

#include "config/AlertType.h"
#include "config/BackupSetData.h"
#include "config/CameraData.h"
#include "config/EventScheduler.h"
#include "config/GeneralData.h"
#include "config/RemoteMonitorData.h"
#include "config/SysData.h"

namespace {

// Each instantiation is a plain function, so its address can sit in the constexpr table below.
template <class T> std::unique_ptr<CRecord> Make() {
    return std::make_unique<T>();
}

// One table rather than self-registering statics, which a static library
// link would silently drop.
constexpr std::array<SClassInfo, 7> kClasses{{
    {"CSysData", 1, &Make<CSysData>},
    {"CGeneralData", 1, &Make<CGeneralData>},
    {"CCameraData", 1, &Make<CCameraData>},
    {"CAlertType", 1, &Make<CAlertType>},
    {"CEventScheduler", 1, &Make<CEventScheduler>},
    {"CRemoteMonitorData", 1, &Make<CRemoteMonitorData>},
    {"CBackupSetData", 1, &Make<CBackupSetData>},
}};

} // namespace

// A linear search is enough for seven entries; the returned pointer points into the static table
// and stays valid for the whole run.
const SClassInfo* CClassRegistry::Find(std::string_view name) {
    for (const SClassInfo& info : kClasses) {
        if (info.m_name == name) {
            return &info;
        }
    }
    return nullptr;
}

std::unique_ptr<CRecord> CClassRegistry::Create(std::string_view name) {
    const SClassInfo* info = Find(name);
    return info != nullptr ? info->m_create() : nullptr;
}
