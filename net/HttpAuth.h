#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// One challenge of a WWW-Authenticate header: the scheme in lower case and
// its parameters (names in lower case, quoted values unescaped).
struct SHttpChallenge {
    std::string m_scheme;
    std::map<std::string, std::string> m_params;

    std::string Param(const std::string& name) const;
};

// Splits one WWW-Authenticate value into its challenges; unknown schemes and
// malformed parts come back as they are, for the caller to ignore.
std::vector<SHttpChallenge> ParseHttpChallenges(std::string_view value);

// "Basic " + base64(user ":" password).
std::string HttpBasicAuthorization(const std::string& user, const std::string& password);

// Whether a Digest challenge asks for something this client can answer:
// algorithm MD5, MD5-sess, SHA-256 or SHA-256-sess (RFC 7616; absent means
// MD5), and qop absent, "auth" or "auth-int".
bool HttpDigestSupported(const SHttpChallenge& challenge);

// The Digest answer to challenge for one request. nc counts the requests made
// with this nonce. Returns "" when the challenge cannot be answered, or when
// the user name holds a line break (it would end the header).
std::string HttpDigestAuthorization(const SHttpChallenge& challenge, const std::string& user,
                                    const std::string& password, const std::string& method,
                                    const std::string& uri, const std::string& cnonce,
                                    std::uint32_t nc);

// What a client learnt from the 401s of one server, so that later requests
// carry credentials at once instead of costing a refused round trip each.
class CHttpAuthCache {
public:
    // Picks the challenge to answer: a Digest one it can answer, SHA-256
    // before MD5 when a server offers both (often one header each). Basic, which
    // shows the password to anyone on the way, is answered only by a server
    // that has never asked for Digest, in this answer or an earlier one: a
    // Digest camera that suddenly wants Basic is more likely an impostor.
    // False when nothing may be answered, and the cache is then empty.
    bool Accept(const std::vector<SHttpChallenge>& challenges);
    // The Authorization value for the next request, or "" before any challenge.
    std::string Authorization(const std::string& user, const std::string& password,
                              const std::string& method, const std::string& uri);
    // Forgets the challenge; that the server asks for Digest is remembered.
    void Reset();
    bool Empty() const { return m_scheme == EScheme::None; }
    bool DigestSeen() const { return m_digestSeen; }

private:
    enum class EScheme { None, Basic, Digest };
    EScheme m_scheme = EScheme::None;
    bool m_digestSeen = false;
    SHttpChallenge m_digest;
    std::string m_cnonce;
    std::uint32_t m_nc = 0;
};
