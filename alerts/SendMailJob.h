#pragma once

#include "alerts/NetworkJobOutcome.h"
#include "net/SMTPConnection.h"
#include "net/SMTPMessage.h"

#include <atomic>
#include <string>

class CAlertType;

// "Email From " followed by the product's name and version.
inline constexpr const char* kAlertMailSubject = "Email From Vigilo 10.1";

inline constexpr const char* kMailSentText = "Send the email successfully.";
inline constexpr const char* kMailNoConnectionText = "Cannot connect to the SMTP Email Server!";
inline constexpr const char* kMailRefusedAlertText =
    "Successfully connect to the SMTP Email Server, but the server do not accept the standard "
    "email command.";
inline constexpr const char* kMailRefusedTestText =
    "Successfully connect to the SMTP Email Server, but the server do not accept your email "
    "setting.Please ensure your input is correct.";

// Alerts and the settings page's test word a refused message differently.
enum class EMailTexts { Alert, Test };

// The alert e-mail of the camera's settings: from the sender to the
// recipients (replies go to the first of them), the message text in UTF-8
// and the file at attachmentPath attached.
SSMTPMessage ComposeAlertMail(const CAlertType& alert, const std::string& attachmentPath);

// Connects to the camera's mail server, sends the alert e-mail and says
// goodbye, on the caller's thread. An empty server address sends nothing
// (not ok, no text). `cancelled` set between the steps ends the job early.
SNetworkJobOutcome SendMailJob(const CAlertType& alert, const std::string& attachmentPath,
                               EMailTexts texts, const SSMTPOptions& options,
                               const std::atomic<bool>& cancelled);
