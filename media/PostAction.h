#pragma once

// What an alert recording is made for, run when it has ended: the record
// alert's end line, or the clip mailed or uploaded by the e-mail and FTP
// alerts. None for a kind that is not recording.
enum class EPostAction { None, Video, Email, Ftp };
