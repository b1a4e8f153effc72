#include "config/AlertType.h"

#include "config/FieldVisitor.h"

void CAlertType::Fields(CFieldVisitor& v) {
    v.Int32("soundSource", m_soundSource);
    v.String("wavFile", m_wavFile);
    v.String("soundName", m_soundName);
    v.String("mailServer", m_mailServer);
    v.Int32("mailPort", m_mailPort);
    v.String("mailSender", m_mailSender);
    v.String("mailPassword", m_mailPassword);
    v.Int32("mailReserved", m_mailReserved);
    v.Int32("mailAuthType", m_mailAuthType);
    v.String("mailRecipient", m_mailRecipient);
    v.Int32("mailAttachment", m_mailAttachment);
    v.String("mailMessage", m_mailMessage);
    v.String("url", m_url);
    v.String("exePath", m_exePath);
    v.String("exeParams", m_exeParams);
    v.String("ftpServer", m_ftpServer);
    v.String("ftpUser", m_ftpUser);
    v.String("ftpPassword", m_ftpPassword);
    v.Int32("ftpFileType", m_ftpFileType);
    v.String("ftpDir", m_ftpDir);
    v.Int32("ftpPort", m_ftpPort);
    v.String("ftpPrefix", m_ftpPrefix);
    v.Int32("ftpUsePrefix", m_ftpUsePrefix);
    v.Int32("videoDuration", m_videoDuration);
    // The FTP length is stored before the e-mail length.
    v.Int32("ftpVideoDuration", m_ftpVideoDuration);
    v.Int32("mailVideoDuration", m_mailVideoDuration);
}
