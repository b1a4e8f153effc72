#pragma once

#include <string>
#include <string_view>

// The encodings of an outgoing mail message (RFC 2045, RFC 2047, RFC 5321).

// Quoted-printable: hard line breaks (CR LF, or a lone LF or CR) become
// CR LF; output lines are at most 76 characters, with "=" soft breaks.
std::string QuotedPrintableEncode(std::string_view text);

// A header text as it goes on the wire: as it is when every byte is ASCII,
// else one encoded word "=?charset?q?...?=" in the Q encoding.
std::string EncodeHeaderText(std::string_view text, std::string_view charset);

// Base64 in lines of 76 characters joined by CR LF (no break after the last).
std::string Base64Lines(std::string_view data);

// Every line break (CR LF, lone LF, lone CR) as CR LF.
std::string NormalizeLineBreaks(std::string_view text);

// Message data as it travels after DATA: a line that begins with "." gets a
// second one, so that no line of the message can end it early.
std::string DotStuff(std::string_view data);
