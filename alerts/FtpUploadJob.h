#pragma once

#include "alerts/NetworkJobOutcome.h"
#include "net/FtpClient.h"

#include <atomic>
#include <string>

class CAlertType;

inline constexpr const char* kFtpLogOnFailedText = "Log to the FTP server failed.";
inline constexpr const char* kFtpUploadFailedText = "Upload the file to the server failed.";
// What a successful upload reports.
inline constexpr const char* kFtpUploadedText = "FTP Upload successfully.";

// Where the file goes on the server: the camera's FTP folder followed by
// either prefix + camera number (slot + 1) with the local file's extension,
// when the prefix is in use, or the local file's own name. An empty folder
// leaves the name relative to the login's folder.
std::string FtpRemoteName(const CAlertType& alert, int slot, const std::string& localPath);

// Logs on to the camera's FTP server, stores the file in binary mode and
// logs off, on the caller's thread. `cancelled` set between the steps ends
// the job early.
SNetworkJobOutcome FtpUploadJob(const CAlertType& alert, int slot, const std::string& localPath,
                                const SFtpOptions& options, const std::atomic<bool>& cancelled);
