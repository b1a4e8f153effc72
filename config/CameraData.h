#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/AlertKind.h"
#include "config/AlertType.h"
#include "config/ClassId.h"
#include "config/FieldVisitor.h"
#include "config/FourCC.h"
#include "config/Record.h"

// Everything the user configures for one camera. Its position in the
// root's camera table is its camera index. Flags are int32, 1 for on; values
// are not range-checked on load, their users fall back where needed.
class CCameraData : public CRecord {
public:
    // The stored texts of m_type and m_status.
    static constexpr const char* kTypeWebcam = "webcam";
    static constexpr const char* kTypeNetworkCamera = "ipcamera";
    static constexpr const char* kStatusAvailable = "Available";
    static constexpr const char* kStatusNotFound = "Not Found";

    CCameraData() = default;

    void Fields(CFieldVisitor& visitor) override;
    bool operator==(const CCameraData&) const = default;

    // Exact matches of the stored texts: any other spelling is neither.
    bool IsWebcam() const { return m_type == kTypeWebcam; }
    bool IsNetworkCamera() const { return m_type == kTypeNetworkCamera; }
    bool IsAvailable() const { return m_status == kStatusAvailable; }
    bool IsNotFound() const { return m_status == kStatusNotFound; }
    // Watched for alerts: enabled, and "Available" in any letter case (a
    // file written by hand may spell it so). IsAvailable() is the stored text.
    bool IsWatched() const;
    // The check box of an alert kind on the motion and the period page, as
    // stored (on only when 1); and the seconds an alert of the kind stays
    // locked after it fired.
    int32_t MotionFlag(EAlertKind kind) const;
    int32_t PeriodFlag(EAlertKind kind) const;
    int32_t Delay(EAlertKind kind) const;
    void SetWebcam() { m_type = kTypeWebcam; }
    void SetAvailable() { m_status = kStatusAvailable; }
    void SetNotFound() { m_status = kStatusNotFound; }

    int32_t m_sensitivity = 15;     // index 0..49 into "1%" .. "50%"
    int32_t m_detectInterval = 100; // ms, motion preview in the settings
    std::string m_name = "webcam";  // unique among the cameras
    std::string m_type;             // "webcam" or "ipcamera"
    std::string m_deviceName;
    std::string m_deviceDisplayName; // the text by which the device is chosen
    std::string m_deviceId;          // what the source is opened with
    std::string m_reserved1;
    std::string m_ipUrl;
    int32_t m_enabled = 1;
    CAlertType m_alertType;
    std::vector<std::string> m_schedulerList; // event-scheduler entries
    std::string m_status = kStatusAvailable;  // "Available" or "Not Found"
    std::string m_createdTime;                // "YYYY-MM-DD HH:MM", local time
    int32_t m_ipPort = 80;
    std::string m_ipUser;
    std::string m_ipPassword;
    int32_t m_schedulerEnabled = 0;
    int32_t m_checkedHoursOnly = 0; // 1: alerts only in the hours set in m_alertHours
    std::string m_reserved2;
    int32_t m_reserved3 = 0;
    int32_t m_fireByScheduler = 1;
    int32_t m_fireByMotion = 1;
    int32_t m_fireByPeriod = 0;
    CWeekGrid m_alertHours{}; // [day 0 = Sunday][hour]; 1 = alerts may fire
    int32_t m_motionSound = 1;
    int32_t m_motionVideo = 0;
    int32_t m_motionSnapshot = 1;
    int32_t m_motionEmail = 0;
    int32_t m_motionRunExe = 0;
    int32_t m_motionUrl = 0;
    int32_t m_motionClient = 0;
    int32_t m_motionFtp = 0;
    int32_t m_periodSound = 0;
    int32_t m_periodVideo = 0;
    int32_t m_periodSnapshot = 0;
    int32_t m_periodEmail = 0;
    int32_t m_periodRunExe = 0;
    int32_t m_periodUrl = 0;
    int32_t m_periodClient = 0;
    int32_t m_periodFtp = 0;
    int32_t m_periodKind = 0; // 0 hourly, 1 daily, 2 weekly, 3 cycle of hours, 4 cycle of minutes
    int32_t m_periodDay = 0;  // 0 Sunday .. 6 Saturday
    int32_t m_periodEvery = 0;
    int32_t m_periodHour = 0;
    int32_t m_periodMinute = 0;
    int32_t m_textColor = 0x0080FFFF;   // 0x00BBGGRR
    int32_t m_textBkColor = 0x00101060; // 0x00BBGGRR
    int32_t m_showMessage = 0;
    std::string m_message;
    int32_t m_messagePos = 0;
    int32_t m_showDate = 1;
    int32_t m_showTime = 1;
    int32_t m_dateTimePos = 0;
    int32_t m_videoSize = 1; // 0 160x120, 1 320x240, 2 480x360, 3 640x480
    int32_t m_snapshotSize = 1;
    std::string m_fontName = "Arial";
    int32_t m_fontSize = 14; // pixels
    int32_t m_reserved4 = 0;
    int32_t m_fontUnderline = 0;
    int32_t m_fontBold = 0;
    int32_t m_fontItalic = 0;
    int32_t m_fontStrikeOut = 0;
    int32_t m_fontShadow = 0;
    std::string m_codecName = "Microsoft Video 1";
    int32_t m_showCameraName = 1;
    int32_t m_preEventSeconds = 10; // 1..15
    int32_t m_preEventMotion = 0;
    int32_t m_preEventPeriod = 0;
    int32_t m_preEventScheduler = 0;
    int32_t m_preEventButton = 0;
    uint32_t m_codecHandler = MakeFourCC("MSVC");
    uint32_t m_codecType = MakeFourCC("vids");
    int32_t m_delayVideo = 20; // seconds an alert stays locked after it fired
    int32_t m_delaySnapshot = 3;
    int32_t m_delaySound = 2;
    int32_t m_delayRunExe = 10;
    int32_t m_delayEmail = 10;
    int32_t m_delayFtp = 10;
    int32_t m_delayUrl = 4;
    SClassId m_dmoClsid;
    int32_t m_isDmo = 0;
    int32_t m_captureIndex = -1; // device-table index, -1 for none
    int32_t m_viewType = 0;      // 0 normal, 1 upside down, 2 mirrored, 6 both; 3..5 views

    // Memory only: 0 "Solid", 1 "Translucent", 2 "None". Copied, never stored.
    int32_t m_textBkStyle = 0;
};
