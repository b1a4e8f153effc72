#pragma once

#include "base/Clock.h"
#include "base/Limits.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

class CGeneralData;

// The causes a video file is written for; each has its own name suffix. The
// one vocabulary of recording kinds: recorders, alert recordings, clips and
// merges are told their kind by it, never by its name.
enum class EVideoKind { Video, Motion, Period, Scheduler, Cache };
constexpr int kVideoKindCount = 5;

// "video", "motion", "period", "scheduler" or "cache"; nothing for any other text.
std::optional<EVideoKind> VideoKindFromName(std::string_view name);
// The kind's name, as above.
const char* VideoKindName(EVideoKind kind);
// "", "M", "P", "S" or "C".
const char* VideoKindSuffix(EVideoKind kind);

// Local calendar fields of one moment (month 1..12). A moment the C library
// cannot convert gives 0 for the date fields and -1 for the time fields.
struct SLocalStamp {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = -1;
    int minute = -1;
    int second = -1;
};
SLocalStamp LocalStampOf(std::time_t moment);

// Bare file names. `format` is "YYMMDD-HHMMSS", "Vigilo-YYMMDD-HHMMSS" or
// "MMDD-HHMMSS"; any other text is taken as the first. The camera number is
// slot + 1.
std::string VideoFileName(std::string_view format, int slot, EVideoKind kind,
                          const SLocalStamp& stamp);
std::string SnapshotFileName(std::string_view format, int slot, const SLocalStamp& stamp);
// A pre-event segment's name: always the fixed "YYMMDD-HHMMSS" form with the
// "C" suffix, whatever the user's name format, because the merge finds the
// segments of a recording by this name.
std::string SegmentFileName(int slot, const SLocalStamp& stamp);

// The moment each slot's recorder of each kind started its file (seconds
// since 1970), stamped by MakeVideoFileName for the recorder to read back.
class CRecordStartTimes {
public:
    CRecordStartTimes() { m_times.fill({}); }
    void Set(int slot, EVideoKind kind, int64_t seconds);
    // 0 for a slot that never started a file of the kind.
    int64_t Get(int slot, EVideoKind kind) const;

private:
    std::array<std::array<int64_t, kVideoKindCount>, kSlotCount> m_times;
};

// Full path of a new video file of the camera in `slot` (0..15), named after
// the clock's local time: in m_videoDir, or bare when that is empty; "cache"
// files always go to the program folder's "cache" and are always named by
// SegmentFileName. Stamps the time into
// `startTimes`. An unknown kind or slot gives "" and stamps nothing.
std::string MakeVideoFileName(const CGeneralData& general, const std::string& programFolder,
                              int slot, EVideoKind kind, const CClock& clock,
                              CRecordStartTimes& startTimes);
// The same for a kind given by its name.
std::string MakeVideoFileName(const CGeneralData& general, const std::string& programFolder,
                              int slot, std::string_view kind, const CClock& clock,
                              CRecordStartTimes& startTimes);

// Full path of a new snapshot: in `folder` when given, else in m_snapshotDir,
// else bare. An invalid slot gives "".
std::string MakeSnapshotFileName(const CGeneralData& general, int slot, const std::string& folder,
                                 const CClock& clock);
