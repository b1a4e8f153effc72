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
// algorithm MD5 or MD5-sess, and qop absent, "auth" or "auth-int".
bool HttpDigestSupported(const SHttpChallenge& challenge);

// The Digest answer to challenge for one request. nc counts the requests made
// with this nonce. Returns "" when the challenge cannot be answered.
std::string HttpDigestAuthorization(const SHttpChallenge& challenge, const std::string& user,
                                    const std::string& password, const std::string& method,
                                    const std::string& uri, const std::string& cnonce,
                                    std::uint32_t nc);

// What a client learnt from the last 401 of one server, so that later requests
// carry credentials at once instead of costing a refused round trip each.
class CHttpAuthCache {
public:
    // Picks the strongest challenge it can answer (Digest before Basic);
    // false when none is usable, and the cache is then empty.
    bool Accept(const std::vector<SHttpChallenge>& challenges);
    // The Authorization value for the next request, or "" before any challenge.
    std::string Authorization(const std::string& user, const std::string& password,
                              const std::string& method, const std::string& uri);
    void Reset();
    bool Empty() const { return m_scheme == EScheme::None; }

private:
    enum class EScheme { None, Basic, Digest };
    EScheme m_scheme = EScheme::None;
    SHttpChallenge m_digest;
    std::string m_cnonce;
    std::uint32_t m_nc = 0;
};
