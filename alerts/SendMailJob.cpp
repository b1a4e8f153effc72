/*
 * Builds the alert e-mail from a camera's alert settings and sends it over one SMTP connection.
 * Each way the attempt can end becomes an SNetworkJobOutcome for the runner.
 */
#include "alerts/SendMailJob.h"

#include "config/AlertType.h"

namespace {

// Maps the stored authentication number to the client's mode. Only 1, 2 and 3 select a mode; 0 and
// any other value mean no authentication.
ESMTPAuth AuthOf(int32_t stored) {
    switch (stored) {
    case 1:
        return ESMTPAuth::CramMd5;
    case 2:
        return ESMTPAuth::Login;
    case 3:
        return ESMTPAuth::LoginPlain;
    default:
        return ESMTPAuth::None;
    }
}

} // namespace

SSMTPMessage ComposeAlertMail(const CAlertType& alert, const std::string& attachmentPath) {
    SSMTPMessage message;
    message.m_from = {"", alert.m_mailSender};
    ParseAddressList(alert.m_mailRecipient, message.m_to);
    // A Reply-To header holds one address; the recipient text may hold several.
    if (!message.m_to.empty())
        message.m_replyTo = message.m_to.front();
    message.m_subject = kAlertMailSubject;
    message.AddText(alert.m_mailMessage, "utf-8");
    message.AddAttachment(attachmentPath);
    return message;
}

SNetworkJobOutcome SendMailJob(const CAlertType& alert, const std::string& attachmentPath,
                               EMailTexts texts, const SSMTPOptions& options,
                               const std::atomic<bool>& cancelled) {
    SNetworkJobOutcome outcome;
    // The flag is checked before connecting and again after, so a Stop that arrives during the
    // connection attempt skips the send. Either way the outcome stays not ok, with no text.
    if (alert.m_mailServer.empty() || cancelled)
        return outcome;
    CSMTPConnection connection(options);
    if (!connection.Connect(alert.m_mailServer, AuthOf(alert.m_mailAuthType), alert.m_mailSender,
                            alert.m_mailPassword, alert.m_mailPort)) {
        outcome.text = kMailNoConnectionText;
        outcome.notice = connection.UserNotice();
        outcome.detail = connection.LastError();
        return outcome;
    }
    if (cancelled)
        return outcome;
    outcome.ok = connection.SendMessage(ComposeAlertMail(alert, attachmentPath));
    if (outcome.ok) {
        outcome.text = kMailSentText;
    } else {
        // Only a refused message tells a test from an alert; a failed connection uses the same
        // text for both.
        outcome.text = texts == EMailTexts::Test ? kMailRefusedTestText : kMailRefusedAlertText;
        outcome.detail = connection.LastError();
    }
    connection.Disconnect();
    return outcome;
}
