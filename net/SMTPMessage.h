#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// One mail address with its display name.
struct SSMTPAddress {
    std::string m_name;
    std::string m_address;

    bool IsEmpty() const { return m_address.empty(); }
    // "name <address>", or the bare address when there is no name.
    std::string Format() const;
};

// Splits a recipient text at "," and ";" into addresses: "Name <addr>" or a
// bare address, trimmed; pieces without an address are skipped. A ">" before
// the "<" of a piece makes the whole text invalid: false and no addresses.
bool ParseAddressList(std::string_view text, std::vector<SSMTPAddress>& out);

// One part of a message: a text, or a file attached in Base64.
struct SSMTPBodyPart {
    std::string m_contentType = "text/plain";
    std::string m_charset = "iso-8859-1";
    std::string m_text;
    std::string m_filePath; // set for an attachment
    std::string m_contentBase;
    std::string m_contentId;
    std::string m_contentLocation;
    bool m_quotedPrintable = true;

    bool IsAttachment() const { return !m_filePath.empty(); }
};

struct SSMTPMessage {
    SSMTPAddress m_from;
    SSMTPAddress m_replyTo;
    std::vector<SSMTPAddress> m_to;
    std::vector<SSMTPAddress> m_cc;
    std::vector<SSMTPAddress> m_bcc;
    std::string m_subject;
    // The first part is the text of the message; attachments follow.
    std::vector<SSMTPBodyPart> m_parts;
    // A message with an attachment, or with text beyond ASCII, is always MIME.
    bool m_mime = false;
    // Chosen at random when empty. "=_" cannot occur in quoted-printable or
    // Base64 text, so no part can contain the boundary line.
    std::string m_boundary;
    std::vector<std::string> m_extraHeaders;

    // The charset of the first part; header words are encoded in it.
    std::string HeaderCharset() const;
    // Adds a text part in charset (the first part, when it comes first).
    void AddText(std::string text, std::string charset);
    // Adds a file to attach, with the charset of the text.
    void AddAttachment(std::string path);
};

// "Sat, 05 Mar 2011 09:07:02 +0800": English names, the local time and its
// offset from UTC (tm_gmtoff).
std::string FormatMailDate(const std::tm& localTime);

// The message as it goes after DATA, before dot-stuffing: header, blank
// line, body. Attachments are read here; false with error when one cannot
// be read.
bool ComposeMessage(const SSMTPMessage& message, const std::string& date, std::string& out,
                    std::string& error);

// The mailer name sent in every message.
inline constexpr const char* kSMTPMailer = "CSMTPConnection v2.17";
