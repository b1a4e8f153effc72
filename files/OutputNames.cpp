/*
 * Builds the file names and full paths of new recordings and snapshots from a clock's local time,
 * a slot number and the user's name format. MakeVideoFileName and MakeSnapshotFileName read the
 * clock once and split the moment into an SLocalStamp. They then pick the folder from CGeneralData
 * and join it with a bare name from VideoFileName, SnapshotFileName or SegmentFileName. The video
 * path also records the start second per slot and kind in a CRecordStartTimes for the recorder to
 * read back. Kind names and suffixes come from two tables indexed by EVideoKind.
 */
#include "files/OutputNames.h"

#include "base/PathJoin.h"
#include "config/GeneralData.h"

#include <chrono>
#include <cstdio>

namespace {

// Both tables are indexed by the EVideoKind value, so their order must match the enum's: Video,
// Motion, Period, Scheduler, Cache.
constexpr const char* kKindNames[kVideoKindCount] = {"video", "motion", "period", "scheduler",
                                                     "cache"};
constexpr const char* kKindSuffixes[kVideoKindCount] = {"", "M", "P", "S", "C"};

enum class ENameFormat { Full, Prefixed, Short };

// Unknown and empty formats count as the first one.
ENameFormat FormatOf(std::string_view format) {
    // The user's setting must match exactly, letter case included.
    if (format == "Vigilo-YYMMDD-HHMMSS")
        return ENameFormat::Prefixed;
    if (format == "MMDD-HHMMSS")
        return ENameFormat::Short;
    return ENameFormat::Full;
}

std::time_t NowSeconds(const CClock& clock) {
    // Wall-clock time from the injected clock, truncated to whole seconds, so tests can fix the
    // moment.
    return std::chrono::system_clock::to_time_t(clock.Now());
}

} // namespace

std::optional<EVideoKind> VideoKindFromName(std::string_view name) {
    for (int i = 0; i < kVideoKindCount; ++i) {
        if (name == kKindNames[i])
            return static_cast<EVideoKind>(i);
    }
    return std::nullopt;
}

const char* VideoKindName(EVideoKind kind) {
    return kKindNames[static_cast<int>(kind)];
}

const char* VideoKindSuffix(EVideoKind kind) {
    return kKindSuffixes[static_cast<int>(kind)];
}

SLocalStamp LocalStampOf(std::time_t moment) {
    std::tm local{};
    SLocalStamp stamp;
    // On failure the stamp keeps its defaults: 0 for the date fields and -1 for the time fields.
    if (localtime_r(&moment, &local) == nullptr)
        return stamp;
    // struct tm counts years from 1900 and months from 0, hence the offsets.
    stamp.year = local.tm_year + 1900;
    stamp.month = local.tm_mon + 1;
    stamp.day = local.tm_mday;
    stamp.hour = local.tm_hour;
    stamp.minute = local.tm_min;
    stamp.second = local.tm_sec;
    return stamp;
}

std::string VideoFileName(std::string_view format, int slot, EVideoKind kind,
                          const SLocalStamp& s) {
    const char* suffix = VideoKindSuffix(kind);
    char name[128];
    switch (FormatOf(format)) {
    case ENameFormat::Prefixed:
        // Camera numbers are 1-based: for slot 2 and Motion the name starts with "3-" and ends
        // with "M.avi", while the Video kind adds nothing before ".avi".
        std::snprintf(name, sizeof name, "Vigilo-%d-%04d%02d%02d-%02d%02d%02d%s.avi", slot + 1,
                      s.year, s.month, s.day, s.hour, s.minute, s.second, suffix);
        break;
    case ENameFormat::Short:
        // This form drops the year and keeps only month and day.
        std::snprintf(name, sizeof name, "%d-%02d%02d-%02d%02d%02d%s.avi", slot + 1, s.month, s.day,
                      s.hour, s.minute, s.second, suffix);
        break;
    case ENameFormat::Full:
        // The default form, also taken for "YYMMDD-HHMMSS" and any unknown text; the code writes a
        // four-digit year here.
        std::snprintf(name, sizeof name, "%d-%04d%02d%02d-%02d%02d%02d%s.avi", slot + 1, s.year,
                      s.month, s.day, s.hour, s.minute, s.second, suffix);
        break;
    }
    // The fields have fixed widths, so 128 bytes holds them; snprintf truncates rather than
    // overruns.
    return name;
}

std::string SnapshotFileName(std::string_view format, int slot, const SLocalStamp& s) {
    char name[128];
    switch (FormatOf(format)) {
    case ENameFormat::Prefixed:
        // Snapshots put "Vigilo-" after the camera number, unlike videos, and carry no kind
        // suffix.
        std::snprintf(name, sizeof name, "%d-Vigilo-%04d%02d%02d-%02d%02d%02d.jpg", slot + 1,
                      s.year, s.month, s.day, s.hour, s.minute, s.second);
        break;
    case ENameFormat::Short:
        std::snprintf(name, sizeof name, "%d-%02d%02d-%02d%02d%02d.jpg", slot + 1, s.month, s.day,
                      s.hour, s.minute, s.second);
        break;
    case ENameFormat::Full:
        std::snprintf(name, sizeof name, "%d-%04d%02d%02d-%02d%02d%02d.jpg", slot + 1, s.year,
                      s.month, s.day, s.hour, s.minute, s.second);
        break;
    }
    return name;
}

std::string SegmentFileName(int slot, const SLocalStamp& stamp) {
    // This literal is not one of the two recognised formats, so FormatOf yields the full form.
    return VideoFileName("YYMMDD-HHMMSS", slot, EVideoKind::Cache, stamp);
}

void CRecordStartTimes::Set(int slot, EVideoKind kind, int64_t seconds) {
    // Out-of-range slots are ignored; Get then reports 0 for them.
    if (IsValidSlot(slot))
        m_times[slot][static_cast<int>(kind)] = seconds;
}

int64_t CRecordStartTimes::Get(int slot, EVideoKind kind) const {
    return IsValidSlot(slot) ? m_times[slot][static_cast<int>(kind)] : 0;
}

std::string MakeVideoFileName(const CGeneralData& general, const std::string& programFolder,
                              int slot, EVideoKind kind, const CClock& clock,
                              CRecordStartTimes& startTimes) {
    if (!IsValidSlot(slot))
        return {};
    const std::time_t now = NowSeconds(clock);
    const SLocalStamp stamp = LocalStampOf(now);
    // Stamped before the name is built and from the same second, so the time a recorder reads back
    // matches the time in the name.
    startTimes.Set(slot, kind, static_cast<int64_t>(now));
    if (kind == EVideoKind::Cache)
        return JoinPath(JoinPath(programFolder, "cache"), SegmentFileName(slot, stamp));
    return JoinPath(general.m_videoDir,
                    VideoFileName(general.m_videoNameFormat, slot, kind, stamp));
}

std::string MakeVideoFileName(const CGeneralData& general, const std::string& programFolder,
                              int slot, std::string_view kind, const CClock& clock,
                              CRecordStartTimes& startTimes) {
    const std::optional<EVideoKind> videoKind = VideoKindFromName(kind);
    // An unknown kind name gives "" and stamps nothing.
    if (!videoKind)
        return {};
    return MakeVideoFileName(general, programFolder, slot, *videoKind, clock, startTimes);
}

std::string MakeSnapshotFileName(const CGeneralData& general, int slot, const std::string& folder,
                                 const CClock& clock) {
    if (!IsValidSlot(slot))
        return {};
    const std::string name =
        SnapshotFileName(general.m_snapshotNameFormat, slot, LocalStampOf(NowSeconds(clock)));
    // An explicit folder wins; otherwise the configured snapshot folder is used, possibly empty,
    // and JoinPath decides what an empty folder gives.
    return JoinPath(folder.empty() ? general.m_snapshotDir : folder, name);
}
