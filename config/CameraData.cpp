/*
 * Gives CCameraData its per-kind alert lookups and its stored field list. MotionFlag, PeriodFlag
 * and Delay all index one table of member pointers, so they agree on which fields belong to a
 * kind. Fields lists every stored member in file order and serves both loading and storing.
 */
#include "config/CameraData.h"

#include "base/StringUtil.h"

namespace {

// One camera's fields of each alert kind, in the kinds' array order.
struct SAlertKindFields {
    int32_t CCameraData::*motion;
    int32_t CCameraData::*period;
    int32_t CCameraData::*delay;
};
// Rows must follow EAlertKind's order: row i is read for the kind whose value is i. No row holds
// the client flags, so those are reached only by name.
constexpr SAlertKindFields kAlertKindFields[kAlertKindCount] = {
    {&CCameraData::m_motionVideo, &CCameraData::m_periodVideo, &CCameraData::m_delayVideo},
    {&CCameraData::m_motionSnapshot, &CCameraData::m_periodSnapshot, &CCameraData::m_delaySnapshot},
    {&CCameraData::m_motionSound, &CCameraData::m_periodSound, &CCameraData::m_delaySound},
    {&CCameraData::m_motionRunExe, &CCameraData::m_periodRunExe, &CCameraData::m_delayRunExe},
    {&CCameraData::m_motionEmail, &CCameraData::m_periodEmail, &CCameraData::m_delayEmail},
    {&CCameraData::m_motionFtp, &CCameraData::m_periodFtp, &CCameraData::m_delayFtp},
    {&CCameraData::m_motionUrl, &CCameraData::m_periodUrl, &CCameraData::m_delayUrl},
};

const SAlertKindFields* FieldsOf(EAlertKind kind) {
    const int index = static_cast<int>(kind);
    // Any value outside 0..kAlertKindCount-1 gives no row, and the callers then return 0: off, or
    // no lock.
    return index >= 0 && index < kAlertKindCount ? &kAlertKindFields[index] : nullptr;
}

} // namespace

bool CCameraData::IsWatched() const {
    // m_enabled must be exactly 1; any other value, 2 included, leaves the camera unwatched.
    return EqualsNoCase(m_status, kStatusAvailable) && m_enabled == 1;
}

int32_t CCameraData::MotionFlag(EAlertKind kind) const {
    const SAlertKindFields* fields = FieldsOf(kind);
    // Reads the member that the row points to on this camera; kind index 1, for example, reads
    // m_motionSnapshot.
    return fields ? this->*(fields->motion) : 0;
}

int32_t CCameraData::PeriodFlag(EAlertKind kind) const {
    const SAlertKindFields* fields = FieldsOf(kind);
    return fields ? this->*(fields->period) : 0;
}

int32_t CCameraData::Delay(EAlertKind kind) const {
    const SAlertKindFields* fields = FieldsOf(kind);
    return fields ? this->*(fields->delay) : 0;
}

// Each call reads or writes one value in this exact order, which is the file's layout: moving,
// adding or dropping a call shifts every value after it.
void CCameraData::Fields(CFieldVisitor& v) {
    v.Int32("sensitivity", m_sensitivity);
    v.Int32("detectInterval", m_detectInterval);
    v.String("name", m_name);
    v.String("type", m_type);
    v.String("deviceName", m_deviceName);
    v.String("deviceDisplayName", m_deviceDisplayName);
    v.String("deviceId", m_deviceId);
    v.String("reserved1", m_reserved1);
    v.String("ipUrl", m_ipUrl);
    v.Int32("enabled", m_enabled);
    // The alert type is a nested record whose fields are stored inline here; its texts' long-text
    // keys gain the "alertType." prefix.
    v.Record("alertType", m_alertType);
    v.StringList("schedulerList", m_schedulerList);
    v.String("status", m_status);
    v.String("createdTime", m_createdTime);
    // The network camera's port, user and password come after the
    // scheduler list, not next to its URL.
    v.Int32("ipPort", m_ipPort);
    v.String("ipUser", m_ipUser);
    v.String("ipPassword", m_ipPassword);
    v.Int32("schedulerEnabled", m_schedulerEnabled);
    v.Int32("checkedHoursOnly", m_checkedHoursOnly);
    v.String("reserved2", m_reserved2);
    v.Int32("reserved3", m_reserved3);
    v.Int32("fireByScheduler", m_fireByScheduler);
    v.Int32("fireByMotion", m_fireByMotion);
    v.Int32("fireByPeriod", m_fireByPeriod);
    // false stores the grid row by row, with the first index outermost.
    v.WeekGrid("alertHours", m_alertHours, false);
    v.Int32("motionSound", m_motionSound);
    v.Int32("motionVideo", m_motionVideo);
    v.Int32("motionSnapshot", m_motionSnapshot);
    v.Int32("motionEmail", m_motionEmail);
    v.Int32("motionRunExe", m_motionRunExe);
    v.Int32("motionUrl", m_motionUrl);
    v.Int32("motionClient", m_motionClient);
    v.Int32("motionFtp", m_motionFtp);
    v.Int32("periodSound", m_periodSound);
    v.Int32("periodVideo", m_periodVideo);
    v.Int32("periodSnapshot", m_periodSnapshot);
    v.Int32("periodEmail", m_periodEmail);
    v.Int32("periodRunExe", m_periodRunExe);
    v.Int32("periodUrl", m_periodUrl);
    v.Int32("periodClient", m_periodClient);
    v.Int32("periodFtp", m_periodFtp);
    v.Int32("periodKind", m_periodKind);
    v.Int32("periodDay", m_periodDay);
    v.Int32("periodEvery", m_periodEvery);
    v.Int32("periodHour", m_periodHour);
    v.Int32("periodMinute", m_periodMinute);
    v.Int32("textColor", m_textColor);
    v.Int32("textBkColor", m_textBkColor);
    v.Int32("showMessage", m_showMessage);
    v.String("message", m_message);
    v.Int32("messagePos", m_messagePos);
    v.Int32("showDate", m_showDate);
    v.Int32("showTime", m_showTime);
    v.Int32("dateTimePos", m_dateTimePos);
    v.Int32("videoSize", m_videoSize);
    v.Int32("snapshotSize", m_snapshotSize);
    v.String("fontName", m_fontName);
    v.Int32("fontSize", m_fontSize);
    v.Int32("reserved4", m_reserved4);
    v.Int32("fontUnderline", m_fontUnderline);
    v.Int32("fontBold", m_fontBold);
    v.Int32("fontItalic", m_fontItalic);
    v.Int32("fontStrikeOut", m_fontStrikeOut);
    v.Int32("fontShadow", m_fontShadow);
    v.String("codecName", m_codecName);
    v.Int32("showCameraName", m_showCameraName);
    v.Int32("preEventSeconds", m_preEventSeconds);
    v.Int32("preEventMotion", m_preEventMotion);
    v.Int32("preEventPeriod", m_preEventPeriod);
    v.Int32("preEventScheduler", m_preEventScheduler);
    v.Int32("preEventButton", m_preEventButton);
    // Each four-character code is stored as a single uint32.
    v.FourCC("codecHandler", m_codecHandler);
    v.FourCC("codecType", m_codecType);
    v.Int32("delayVideo", m_delayVideo);
    v.Int32("delaySnapshot", m_delaySnapshot);
    v.Int32("delaySound", m_delaySound);
    v.Int32("delayRunExe", m_delayRunExe);
    v.Int32("delayEmail", m_delayEmail);
    v.Int32("delayFtp", m_delayFtp);
    v.Int32("delayUrl", m_delayUrl);
    // Stored as one uint32, two uint16 and then the bytes of m_data4, in that order.
    v.ClassId("dmoClsid", m_dmoClsid);
    v.Int32("isDmo", m_isDmo);
    v.Int32("captureIndex", m_captureIndex);
    v.Int32("viewType", m_viewType);
}
