/*
 * Builds the text of a mail message: headers, then either a single body or a multipart/mixed body
 * whose attachments are read from disk and Base64-encoded. ComposeMessage runs first on every
 * SendMessage, so a failing attachment stops the message before anything is sent. Configured texts
 * go through OneLine before they reach a header, and display names pass through EncodeHeaderText.
 * Address lists typed by the user are parsed into SSMTPAddress values, and FormatMailDate produces
 * the Date header value from a broken-down local time.
 */
#include "net/SMTPMessage.h"

#include "base/StringUtil.h"
#include "net/MimeEncoding.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

namespace {

const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A header value on one line: a line break in a configured text must not
// start a header of its own.
std::string OneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return out;
}

std::string HeaderAddress(const SSMTPAddress& address, std::string_view charset) {
    const std::string name = EncodeHeaderText(OneLine(address.m_name), charset);
    const std::string bare = OneLine(address.m_address);
    // An empty display name gives the bare address; otherwise the name is followed by the address
    // in angle brackets.
    return name.empty() ? bare : name + " <" + bare + ">";
}

std::string JoinAddresses(const std::vector<SSMTPAddress>& list, std::string_view charset) {
    std::string out;
    for (const SSMTPAddress& address : list) {
        // Addresses are separated by a comma with no space after it.
        if (!out.empty())
            out += ',';
        out += HeaderAddress(address, charset);
    }
    return out;
}

// A MIME parameter value: bare when it is a token, else quoted (and an
// encoded word inside the quotes when it is not ASCII).
std::string ParameterValue(std::string_view value, std::string_view charset) {
    // An empty value is never a token, so it comes out as a pair of quotes. A value such as
    // "report.pdf" stays bare; one with a space, a tspecial or a non-ASCII byte is quoted, with
    // '"' and '\' escaped by a backslash.
    bool token = !value.empty();
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        token = token && c > 32 && c < 127 && !std::strchr("()<>@,;:\\\"/[]?=", c);
    }
    if (token)
        return std::string(value);
    const std::string encoded = EncodeHeaderText(OneLine(value), charset);
    std::string out = "\"";
    for (char c : encoded) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string BaseName(const std::string& path) {
    // Only '/' separates path components: "dir/a.txt" gives "a.txt", and a path without a slash is
    // returned whole.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadFile(const std::string& path, std::string& out, std::string& error) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"),
                                                            &std::fclose);
    if (!file) {
        error = "cannot open the attachment " + path + ": " + std::strerror(errno);
        return false;
    }
    char buffer[65536];
    std::size_t n = 0;
    // The file is read in 64 KiB chunks until fread returns 0; ferror then tells a read error from
    // the end of the file, and data already appended stays in out.
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        out.append(buffer, n);
    if (std::ferror(file.get())) {
        error = "cannot read the attachment " + path;
        return false;
    }
    return true;
}

std::string TextContent(const SSMTPBodyPart& part) {
    // Text that is not quoted-printable still has its line breaks normalised by
    // NormalizeLineBreaks.
    return part.m_quotedPrintable ? QuotedPrintableEncode(part.m_text)
                                  : NormalizeLineBreaks(part.m_text);
}

std::string RandomBoundary() {
    std::random_device random;
    std::string boundary = "=_VigiloPart_";
    const char hex[] = "0123456789abcdef";
    // Appends 24 hex digits, one for each value drawn from std::random_device, to a fixed prefix.
    for (int i = 0; i < 24; ++i)
        boundary += hex[random() % 16];
    return boundary;
}

// The lines after a part's own headers: Content-Base, -ID, -Location, blank.
std::string PartTrailer(const SSMTPBodyPart& part) {
    std::string out;
    if (!part.m_contentBase.empty())
        out += "Content-Base: " + OneLine(part.m_contentBase) + "\r\n";
    if (!part.m_contentId.empty())
        out += "Content-ID: " + OneLine(part.m_contentId) + "\r\n";
    if (!part.m_contentLocation.empty())
        out += "Content-Location: " + OneLine(part.m_contentLocation) + "\r\n";
    // The final empty line ends the part's headers, so the content can follow directly.
    return out + "\r\n";
}

} // namespace

std::string SSMTPAddress::Format() const {
    // Unlike HeaderAddress, this neither encodes the name nor removes line breaks.
    return m_name.empty() ? m_address : m_name + " <" + m_address + ">";
}

bool ParseAddressList(std::string_view text, std::vector<SSMTPAddress>& out) {
    out.clear();
    std::vector<SSMTPAddress> found;
    std::size_t start = 0;
    // Comma and semicolon both separate addresses. Using <= lets a trailing empty piece be seen.
    // "Ann <a@x>; b@y" gives {Ann, a@x} and {b@y}; empty text gives an empty list and true.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(",;", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view piece = text.substr(start, end - start);
        start = end + 1;

        SSMTPAddress address;
        const std::size_t open = piece.find('<');
        if (open == std::string_view::npos) {
            address.m_address = Trim(piece);
        } else {
            // A '>' before the '<' makes the whole list invalid; out was cleared on entry, so the
            // caller gets an empty list. A missing '>' takes the rest of the piece as the address.
            if (piece.substr(0, open).find('>') != std::string_view::npos)
                return false;
            const std::size_t close = piece.find('>', open);
            address.m_name = Trim(piece.substr(0, open));
            address.m_address =
                Trim(piece.substr(open + 1, close == std::string_view::npos ? std::string_view::npos
                                                                            : close - open - 1));
        }
        if (!address.IsEmpty())
            found.push_back(std::move(address));
    }
    out = std::move(found);
    return true;
}

std::string SSMTPMessage::HeaderCharset() const {
    // With no parts, the charset is the one a default-constructed body part has.
    return m_parts.empty() ? SSMTPBodyPart().m_charset : m_parts.front().m_charset;
}

void SSMTPMessage::AddText(std::string text, std::string charset) {
    SSMTPBodyPart part;
    part.m_text = std::move(text);
    part.m_charset = std::move(charset);
    m_parts.push_back(std::move(part));
}

void SSMTPMessage::AddAttachment(std::string path) {
    SSMTPBodyPart part;
    part.m_contentType = "application/octet-stream";
    // The attachment takes the header charset as it is at the moment it is added.
    part.m_charset = HeaderCharset();
    part.m_filePath = std::move(path);
    part.m_quotedPrintable = false;
    m_parts.push_back(std::move(part));
    m_mime = true;
}

std::string FormatMailDate(const std::tm& t) {
    // tm_gmtoff is in seconds east of UTC: -18000 gives an offset of -300 minutes and the zone
    // "-0500". Taking the weekday and month modulo keeps the table indexes in range even for
    // out-of-range tm fields.
    const long offset = t.tm_gmtoff / 60;
    const long minutes = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  kDays[(t.tm_wday % 7 + 7) % 7], t.tm_mday, kMonths[(t.tm_mon % 12 + 12) % 12],
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, offset < 0 ? '-' : '+',
                  minutes / 60 % 100, minutes % 60);
    return text;
}

bool ComposeMessage(const SSMTPMessage& message, const std::string& date, std::string& out,
                    std::string& error) {
    const std::string charset = message.HeaderCharset();
    // Two or more parts, or any attachment, make the message multipart; any text byte of 128 or
    // above requires MIME so that its charset can be declared.
    bool multipart = message.m_parts.size() > 1;
    for (const SSMTPBodyPart& part : message.m_parts)
        multipart = multipart || part.IsAttachment();
    // Text beyond ASCII is readable only with its charset, which takes MIME.
    bool eightBit = false;
    for (const SSMTPBodyPart& part : message.m_parts) {
        for (char c : part.m_text)
            eightBit = eightBit || static_cast<unsigned char>(c) >= 128;
    }
    const bool mime = message.m_mime || multipart || eightBit;
    const std::string boundary =
        message.m_boundary.empty() ? RandomBoundary() : OneLine(message.m_boundary);

    out = "From: " + HeaderAddress(message.m_from, charset) + "\r\n";
    out += "To: " + JoinAddresses(message.m_to, charset) + "\r\n";
    if (!message.m_cc.empty())
        out += "Cc: " + JoinAddresses(message.m_cc, charset) + "\r\n";
    out += "Subject: " + EncodeHeaderText(OneLine(message.m_subject), charset) + "\r\n";
    out += "Date: " + date + "\r\n";
    out += std::string("X-Mailer: ") + kSMTPMailer + "\r\n";
    if (multipart) {
        out +=
            "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    } else if (mime) {
        // A single-part MIME message takes its Content-Type and charset from its first part, or
        // from a default part when there are none.
        const SSMTPBodyPart text = message.m_parts.empty() ? SSMTPBodyPart() : message.m_parts[0];
        out += "MIME-Version: 1.0\r\nContent-Type: " + OneLine(text.m_contentType) +
               "; charset=" + OneLine(text.m_charset) + "\r\n";
    }
    out += "Content-Transfer-Encoding: quoted-printable\r\n";
    if (!message.m_replyTo.IsEmpty())
        out += "Reply-To: " + HeaderAddress(message.m_replyTo, charset) + "\r\n";
    for (const std::string& line : message.m_extraHeaders)
        out += OneLine(line) + "\r\n";
    out += "\r\n";

    // A single-part body is just the first part's text; a message without parts gets an empty
    // body.
    if (!multipart) {
        if (!message.m_parts.empty())
            out += TextContent(message.m_parts[0]);
        return true;
    }
    out += "This is a multi-part message in MIME format";
    for (const SSMTPBodyPart& part : message.m_parts) {
        const std::string type = OneLine(part.m_contentType);
        const std::string partCharset = OneLine(part.m_charset);
        if (part.IsAttachment()) {
            std::string data;
            // Attachments are read only here, so a file that cannot be read makes ComposeMessage
            // return false with error set and out incomplete.
            if (!ReadFile(part.m_filePath, data, error))
                return false;
            // The file's base name, encoded with the message's header charset, serves as both the
            // Content-Type name and the Content-Disposition filename.
            const std::string name = ParameterValue(BaseName(part.m_filePath), charset);
            out += "\r\n\r\n--" + boundary + "\r\nContent-Type: " + type +
                   "; charset=" + partCharset + "; name=" + name +
                   "\r\nContent-Transfer-Encoding: base64\r\n"
                   "Content-Disposition: attachment; filename=" +
                   name + "\r\n";
            out += PartTrailer(part) + Base64Lines(data);
        } else {
            out += "\r\n--" + boundary + "\r\nContent-Type: " + type + "; charset=" + partCharset +
                   "\r\n";
            // A text part declares quoted-printable only when it is encoded that way; otherwise it
            // has no Content-Transfer-Encoding header.
            if (part.m_quotedPrintable)
                out += "Content-Transfer-Encoding: quoted-printable\r\n";
            out += PartTrailer(part) + TextContent(part);
        }
    }
    // The closing delimiter is the boundary with "--" added at the end.
    out += "\r\n--" + boundary + "--";
    return true;
}
