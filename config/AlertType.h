#pragma once

#include <cstdint>
#include <string>

#include "config/Record.h"

// One camera's settings of each alert action: sound, e-mail, URL, program,
// FTP upload and the lengths of alert video clips.
class CAlertType : public CRecord {
public:
    CAlertType() = default;

    void Fields(CFieldVisitor& visitor) override;
    bool operator==(const CAlertType&) const = default;

    int32_t m_soundSource = 0; // 0 "Computer Alarm", 1 "WAV file"
    std::string m_wavFile;
    std::string m_soundName = "alarm";
    std::string m_mailServer; // host name, lower-case, without "http://"
    int32_t m_mailPort = 25;
    std::string m_mailSender; // also the login name
    std::string m_mailPassword;
    int32_t m_mailReserved = 0;
    int32_t m_mailAuthType = 0; // 0 "NoLogin", 1 "MD5", 2 "Auth", 3 "Plain"
    std::string m_mailRecipient;
    int32_t m_mailAttachment = 0; // 0 "Image", 1 "Video"
    std::string m_mailMessage;
    std::string m_url;
    std::string m_exePath;
    std::string m_exeParams;
    std::string m_ftpServer; // stored like m_mailServer
    std::string m_ftpUser;
    std::string m_ftpPassword;
    int32_t m_ftpFileType = 0; // 0 "Image", 1 "Video"
    std::string m_ftpDir;
    int32_t m_ftpPort = 21;
    std::string m_ftpPrefix = "Webcam";
    int32_t m_ftpUsePrefix = 0;
    int32_t m_videoDuration = 10;     // seconds, video record alert
    int32_t m_ftpVideoDuration = 10;  // seconds, video uploaded by the FTP alert
    int32_t m_mailVideoDuration = 10; // seconds, video sent by the e-mail alert
};
