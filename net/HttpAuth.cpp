/*
 * Parses WWW-Authenticate values into challenges and builds Basic and Digest Authorization values
 * from them, with CHttpAuthCache keeping the chosen challenge between requests.
 * ParseHttpChallenges uses the token and value readers to split a header into lower-cased schemes
 * and parameter maps. Accept then ranks the Digest challenges with HttpDigestSupported and the
 * algorithm parser, or else falls back to Basic. Authorization answers each later request from the
 * cached challenge, counting requests in nc under one client nonce. Reset clears the choice but
 * keeps the flag that Digest was offered, so Basic stays refused once a server has asked for
 * Digest.
 */
#include "net/HttpAuth.h"

#include "base/StringUtil.h"
#include "net/Crypto.h"
#include "net/SecureRandom.h"

#include <cctype>
#include <cstdio>

namespace {

// Token characters are printable ASCII other than the space and the separators listed below, so a
// scheme such as Digest is one token that stops at '=' or ','.
bool IsTokenChar(char c) {
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f)
        return false;
    return std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

void SkipSpace(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
}

std::string ReadToken(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && IsTokenChar(text[pos]))
        ++pos;
    return std::string(text.substr(start, pos - start));
}

// A token or a quoted string; a token68 value such as "abc==" is read whole.
std::string ReadValue(std::string_view text, std::size_t& pos) {
    // A quoted value ends at the next unescaped quote, and a backslash takes the following
    // character as it is, so "a\"b" yields a"b. An unclosed quote runs to the end of the text.
    if (pos < text.size() && text[pos] == '"') {
        std::string value;
        ++pos;
        while (pos < text.size() && text[pos] != '"') {
            if (text[pos] == '\\' && pos + 1 < text.size())
                ++pos;
            value += text[pos++];
        }
        if (pos < text.size())
            ++pos;
        return value;
    }
    // Unquoted, the value runs to the next comma or blank, so "abc==" keeps its padding.
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] != ',' && text[pos] != ' ' && text[pos] != '\t')
        ++pos;
    return std::string(text.substr(start, pos - start));
}

// Escapes quote and backslash, so any value, such as a realm copied from the server, goes out as
// one quoted string that ReadValue reads back unchanged.
std::string Quote(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The qop token to answer with, "" for the old no-qop form, or "?" when the
// server offers only protections this client does not implement.
std::string PickQop(const SHttpChallenge& challenge) {
    const auto it = challenge.m_params.find("qop");
    if (it == challenge.m_params.end())
        return "";
    bool authInt = false;
    std::size_t pos = 0;
    const std::string& list = it->second;
    // Splits the comma list, trimming blanks and ignoring case. "auth" wins at once, so "auth-int,
    // auth" gives "auth". An empty list, or one holding only "auth-conf", gives "?".
    while (pos <= list.size()) {
        std::size_t end = list.find(',', pos);
        if (end == std::string::npos)
            end = list.size();
        std::string item = list.substr(pos, end - pos);
        const auto first = item.find_first_not_of(" \t");
        const auto last = item.find_last_not_of(" \t");
        item = first == std::string::npos ? "" : ToLowerAscii(item.substr(first, last - first + 1));
        if (item == "auth")
            return "auth";
        if (item == "auth-int")
            authInt = true;
        pos = end + 1;
    }
    return authInt ? "auth-int" : "?";
}

// The digest families a Digest challenge may name, weakest first; the
// "-sess" variant of each hashes the first half once more with both nonces.
enum class EDigestHash { None, Md5, Sha256 };

// The hash family, and whether the -sess form was named. The default None marks an algorithm this
// client cannot compute.
struct SDigestAlgorithm {
    EDigestHash m_hash = EDigestHash::None;
    bool m_session = false;
};

// An absent algorithm means MD5 (RFC 2617); names compare without case.
SDigestAlgorithm ParseAlgorithm(const std::string& name) {
    const std::string lower = ToLowerAscii(name);
    if (lower.empty() || lower == "md5")
        return {EDigestHash::Md5, false};
    if (lower == "md5-sess")
        return {EDigestHash::Md5, true};
    if (lower == "sha-256")
        return {EDigestHash::Sha256, false};
    if (lower == "sha-256-sess")
        return {EDigestHash::Sha256, true};
    // Any other name leaves m_hash None, which HttpDigestSupported rejects.
    return {};
}

std::string HashHex(EDigestHash hash, std::string_view data) {
    switch (hash) {
    case EDigestHash::Md5:
        return Md5Hex(data);
    case EDigestHash::Sha256:
        return Sha256Hex(data);
    case EDigestHash::None:
        break;
    }
    // None yields an empty string, which HttpDigestAuthorization treats as failure.
    return "";
}

} // namespace

// A missing parameter and an empty one both give "". Where the difference matters, m_params is
// checked directly, as for opaque.
std::string SHttpChallenge::Param(const std::string& name) const {
    const auto it = m_params.find(name);
    return it == m_params.end() ? std::string() : it->second;
}

std::vector<SHttpChallenge> ParseHttpChallenges(std::string_view value) {
    std::vector<SHttpChallenge> challenges;
    std::size_t pos = 0;
    // Each pass reads one challenge: separators are skipped, a scheme token is read, then
    // name=value pairs follow until something that is not one.
    while (pos < value.size()) {
        while (pos < value.size() && (value[pos] == ',' || value[pos] == ' ' || value[pos] == '\t'))
            ++pos;
        if (pos >= value.size())
            break;
        std::string scheme = ReadToken(value, pos);
        if (scheme.empty()) {
            ++pos; // a stray character: step over it so parsing always advances
            continue;
        }
        SHttpChallenge challenge;
        challenge.m_scheme = ToLowerAscii(scheme);
        // Pairs are read while each is followed by a comma. For Digest realm="cam", nonce="n1",
        // Basic realm="x" the loop stops at Basic, because no '=' follows it, and rewinds so that
        // the outer loop reads Basic as the next scheme.
        for (;;) {
            SkipSpace(value, pos);
            const std::size_t paramStart = pos;
            const std::string name = ReadToken(value, pos);
            SkipSpace(value, pos);
            if (name.empty() || pos >= value.size() || value[pos] != '=') {
                // Not "name=value": the start of the next challenge (or a token68).
                pos = paramStart;
                break;
            }
            ++pos;
            SkipSpace(value, pos);
            // Names are lower-cased, and a repeated name keeps its last value.
            challenge.m_params[ToLowerAscii(name)] = ReadValue(value, pos);
            SkipSpace(value, pos);
            if (pos < value.size() && value[pos] == ',')
                ++pos;
            else
                break;
        }
        challenges.push_back(std::move(challenge));
    }
    return challenges;
}

std::string HttpBasicAuthorization(const std::string& user, const std::string& password) {
    return "Basic " + Base64Encode(user + ":" + password);
}

bool HttpDigestSupported(const SHttpChallenge& challenge) {
    // A Digest challenge needs a nonce, a known algorithm and a qop the client can answer. Any of
    // these missing gives false.
    if (challenge.m_scheme != "digest" || challenge.Param("nonce").empty())
        return false;
    if (ParseAlgorithm(challenge.Param("algorithm")).m_hash == EDigestHash::None)
        return false;
    return PickQop(challenge) != "?";
}

std::string HttpDigestAuthorization(const SHttpChallenge& challenge, const std::string& user,
                                    const std::string& password, const std::string& method,
                                    const std::string& uri, const std::string& cnonce,
                                    std::uint32_t nc) {
    if (!HttpDigestSupported(challenge) || user.find_first_of("\r\n") != std::string::npos)
        return "";
    const std::string realm = challenge.Param("realm");
    const std::string nonce = challenge.Param("nonce");
    const std::string algorithm = challenge.Param("algorithm");
    const SDigestAlgorithm parsed = ParseAlgorithm(algorithm);
    const auto hash = [&](std::string_view data) { return HashHex(parsed.m_hash, data); };
    const std::string qop = PickQop(challenge);
    char ncText[9];
    // nc goes out as eight lowercase hex digits, so nc 1 is sent as 00000001.
    std::snprintf(ncText, sizeof ncText, "%08x", nc);

    // HA1 is H(user:realm:password). The -sess forms hash it again with the server and client
    // nonces.
    std::string ha1 = hash(user + ":" + realm + ":" + password);
    if (parsed.m_session)
        ha1 = hash(ha1 + ":" + nonce + ":" + cnonce);
    std::string a2 = method + ":" + uri;
    if (qop == "auth-int")
        a2 += ":" + hash(""); // a GET carries an empty body
    const std::string ha2 = hash(a2);
    // With qop the response also covers nc, cnonce and qop. Without it the response takes the form
    // H(HA1:nonce:HA2).
    const std::string response =
        qop.empty() ? hash(ha1 + ":" + nonce + ":" + ha2)
                    : hash(ha1 + ":" + nonce + ":" + ncText + ":" + cnonce + ":" + qop + ":" + ha2);
    // A system that refuses the digest cannot answer; an empty one would only be refused.
    if (ha1.empty() || ha2.empty() || response.empty())
        return "";

    std::string out = "Digest username=" + Quote(user) + ", realm=" + Quote(realm) +
                      ", nonce=" + Quote(nonce) + ", uri=" + Quote(uri);
    // The algorithm is echoed unquoted, as the server spelt it, and left out when the server named
    // none.
    if (!algorithm.empty())
        out += ", algorithm=" + algorithm;
    out += ", response=" + Quote(response);
    // opaque is returned whenever the server sent one, even an empty one, which is why count is
    // used here rather than Param.
    if (challenge.m_params.count("opaque"))
        out += ", opaque=" + Quote(challenge.Param("opaque"));
    // qop and nc go out as bare tokens, while cnonce is quoted.
    if (!qop.empty())
        out += ", qop=" + qop + ", nc=" + ncText + ", cnonce=" + Quote(cnonce);
    return out;
}

bool CHttpAuthCache::Accept(const std::vector<SHttpChallenge>& challenges) {
    // Resetting first means every false return leaves the cache empty. Reset does not clear
    // m_digestSeen, so the flag accumulates across answers.
    Reset();
    for (const SHttpChallenge& challenge : challenges) {
        // Any Digest challenge counts here, even one this client cannot answer, so it still bars
        // Basic below.
        if (challenge.m_scheme == "digest")
            m_digestSeen = true;
    }
    // The strongest digest offered wins; among equals the server's first,
    // as it lists its preference first.
    const SHttpChallenge* best = nullptr;
    EDigestHash bestHash = EDigestHash::None;
    for (const SHttpChallenge& challenge : challenges) {
        if (!HttpDigestSupported(challenge))
            continue;
        const EDigestHash hash = ParseAlgorithm(challenge.Param("algorithm")).m_hash;
        // Strictly greater keeps the earlier of equal challenges. The comparison relies on the
        // enumerator order None < Md5 < Sha256, so SHA-256 displaces MD5 whichever comes first.
        if (hash > bestHash) {
            best = &challenge;
            bestHash = hash;
        }
    }
    if (best) {
        // An unguessable client nonce keeps a server that picks its own
        // nonce (or an impostor) from precomputing the answers.
        std::string cnonce = SecureRandomHex(16);
        // Without a random cnonce no Digest answer is made, and the cache stays empty.
        if (cnonce.empty())
            return false;
        m_scheme = EScheme::Digest;
        // The chosen challenge is copied into the cache, so it does not depend on the caller's
        // vector.
        m_digest = *best;
        m_cnonce = std::move(cnonce);
        return true;
    }
    for (const SHttpChallenge& challenge : challenges) {
        // Basic is taken only when no Digest challenge was ever seen, even if the Digest ones here
        // were all unsupported.
        if (challenge.m_scheme == "basic" && !m_digestSeen) {
            m_scheme = EScheme::Basic;
            return true;
        }
    }
    return false;
}

std::string CHttpAuthCache::Authorization(const std::string& user, const std::string& password,
                                          const std::string& method, const std::string& uri) {
    switch (m_scheme) {
    case EScheme::Basic:
        // Basic ignores method and uri.
        return HttpBasicAuthorization(user, password);
    case EScheme::Digest:
        // The pre-increment makes the first request after Accept send nc 1, and each later one the
        // next count under the same cnonce.
        return HttpDigestAuthorization(m_digest, user, password, method, uri, m_cnonce, ++m_nc);
    case EScheme::None:
        break;
    }
    return "";
}

// m_digestSeen is not cleared, which keeps Basic refused after a later Accept.
void CHttpAuthCache::Reset() {
    m_scheme = EScheme::None;
    m_digest = SHttpChallenge();
    m_cnonce.clear();
    m_nc = 0;
}
