/*
 * Checks the HTTP authentication helpers: Basic header encoding, parsing of WWW-Authenticate
 * challenge lists, Digest answers against fixed reference hashes, and CHttpAuthCache. The cache is
 * meant to be used in order: ParseHttpChallenges output goes to Accept, which picks one challenge;
 * each later Authorization call builds a header from it; Reset drops that choice. Several tests
 * pin down which challenge is chosen, how the nonce count advances, that each accepted challenge
 * gets a new client nonce, and that a cache which has seen Digest keeps refusing Basic even after
 * Reset.
 */
#include "net/HttpAuth.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

TEST(HttpAuthTest, BasicEncodesUserColonPasswordInBase64) {
    // The expected values come straight from the Base64 of "user:password", so the colon is always
    // present even when the password is empty.
    EXPECT_EQ(HttpBasicAuthorization("Aladdin", "open sesame"),
              "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    // "a:" is 2 bytes, which encodes to 3 characters plus one '=' pad, giving 4 in all.
    EXPECT_EQ(HttpBasicAuthorization("a", ""), "Basic YTo=");
    // "ab:" is exactly 3 bytes, so it encodes to 4 characters with no padding.
    EXPECT_EQ(HttpBasicAuthorization("ab", ""), "Basic YWI6");
    EXPECT_EQ(HttpBasicAuthorization("user", "s3cret"), "Basic dXNlcjpzM2NyZXQ=");
}

// Commas inside quoted values must not split parameters or challenges. The scheme comes back
// lowercased, while parameter values keep their case. A backslash-escaped quote is returned
// unescaped.
TEST(HttpAuthTest, ParsesChallengeLists) {
    auto challenges = ParseHttpChallenges(
        R"(Digest realm="cam one", nonce="a,b", qop="auth,auth-int", algorithm=MD5, Basic realm="x\"y")");
    ASSERT_EQ(challenges.size(), 2u);
    EXPECT_EQ(challenges[0].m_scheme, "digest");
    EXPECT_EQ(challenges[0].Param("realm"), "cam one");
    EXPECT_EQ(challenges[0].Param("nonce"), "a,b");
    EXPECT_EQ(challenges[0].Param("qop"), "auth,auth-int");
    EXPECT_EQ(challenges[0].Param("algorithm"), "MD5");
    EXPECT_EQ(challenges[1].m_scheme, "basic");
    EXPECT_EQ(challenges[1].Param("realm"), "x\"y");

    // A scheme with no parameters, followed by a comma, still counts as a challenge of its own.
    // "Realm" is found by Param("realm"), so parameter names match regardless of case.
    challenges = ParseHttpChallenges("Negotiate, BASIC Realm=cam");
    ASSERT_EQ(challenges.size(), 2u);
    EXPECT_EQ(challenges[0].m_scheme, "negotiate");
    EXPECT_EQ(challenges[1].m_scheme, "basic");
    EXPECT_EQ(challenges[1].Param("realm"), "cam");

    // Hostile or broken values must end, whatever they yield.
    for (const char* junk : {"", ",,, =\"x\"", "Digest realm=\"unterminated", "=,=,=", "Basic ="})
        ParseHttpChallenges(junk);
}

// The worked examples of the Digest RFCs, plus the variants this client
// answers (values computed independently).
TEST(HttpAuthTest, DigestAnswersMatchReferenceValues) {
    // Each row below copies this base challenge and sets only qop and algorithm, so every
    // difference in the answer comes from those two values.
    SHttpChallenge challenge;
    challenge.m_scheme = "digest";
    challenge.m_params = {{"realm", "testrealm@host.com"},
                          {"nonce", "dcd98b7102dd2f0e8b11d0f600bfb0c093"},
                          {"opaque", "5ccc069c403ebaf9f0171e9517f40e41"}};
    // A null qop leaves the parameter out, which gives the answer with no cnonce or nc. An empty
    // algorithm leaves that parameter out as well.
    const struct {
        const char* qop;
        const char* algorithm;
        std::uint32_t nc;
        const char* response;
    } cases[] = {
        {"auth,auth-int", "", 1, "6629fae49393a05397450978507c4ef1"},
        {nullptr, "", 1, "670fd8c2df070c60b045671b8b24ff02"},
        {"auth", "MD5-sess", 2, "d16df0df0d92cef8935129145e21b5e1"},
        {"auth-int", "MD5", 1, "5e6610ecf9ba3017a4870ad48e3ad30b"},
    };
    for (const auto& c : cases) {
        SHttpChallenge variant = challenge;
        if (c.qop)
            variant.m_params["qop"] = c.qop;
        if (*c.algorithm)
            variant.m_params["algorithm"] = c.algorithm;
        // The client nonce and nc are fixed by the caller, which makes the response hash
        // reproducible.
        const std::string header = HttpDigestAuthorization(
            variant, "Mufasa", "Circle Of Life", "GET", "/dir/index.html", "0a4f113b", c.nc);
        SCOPED_TRACE(header);
        EXPECT_NE(header.find(std::string("response=\"") + c.response + "\""), std::string::npos);
        // rfind with position 0 is a starts-with test: the header must open with exactly these
        // four fields, in this order.
        EXPECT_EQ(header.rfind("Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
                               "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                               "uri=\"/dir/index.html\"",
                               0),
                  0u);
        EXPECT_NE(header.find("opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""), std::string::npos);
        if (c.qop) {
            EXPECT_NE(header.find("cnonce=\"0a4f113b\""), std::string::npos);
            // nc is written as 8 zero-padded hex digits and is not quoted, so 1 becomes 00000001
            // and 2 becomes 00000002.
            EXPECT_NE(header.find(c.nc == 1 ? "nc=00000001" : "nc=00000002"), std::string::npos);
        } else {
            // Without qop the header carries no client nonce at all.
            EXPECT_EQ(header.find("cnonce"), std::string::npos);
        }
    }

    // RFC 7616's MD5 and SHA-256 examples, and the other variants of its
    // challenge (values computed independently).
    SHttpChallenge modern;
    modern.m_scheme = "digest";
    // The qop list has a space after its comma, so the parser has to trim whitespace inside the
    // quoted list.
    modern.m_params = {{"realm", "http-auth@example.org"},
                       {"qop", "auth, auth-int"},
                       {"nonce", "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v"},
                       {"opaque", "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS"}};
    const struct {
        const char* algorithm;
        const char* qop;
        const char* response;
    } modernCases[] = {
        {"MD5", "auth, auth-int", "8ca523f5e9506fed4657c9700eebdbec"},
        {"SHA-256", "auth, auth-int",
         "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"},
        {"sha-256", "auth", "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"},
        {"SHA-256-sess", "auth",
         "2fd51b3a77ad75bad6afad6003e818d767133c46d9e2749e7f5232ae1ea3efd7"},
        {"SHA-256", "auth-int", "8bdf6f15638e260831e905028de5450562816d093c9bfc5c13d3a46adcdde940"},
        {"MD5-sess", "auth", "e783283f46242139c486a698fec7211d"},
    };
    for (const auto& c : modernCases) {
        SHttpChallenge variant = modern;
        // The "sha-256" row expects the same response as "SHA-256". This shows that algorithm
        // names match regardless of case, and that "auth" is used when both auth and auth-int are
        // offered.
        variant.m_params["algorithm"] = c.algorithm;
        variant.m_params["qop"] = c.qop;
        const std::string header =
            HttpDigestAuthorization(variant, "Mufasa", "Circle of Life", "GET", "/dir/index.html",
                                    "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ", 1);
        SCOPED_TRACE(header);
        EXPECT_NE(header.find(std::string("response=\"") + c.response + "\""), std::string::npos);
        // The server checks the answer with the algorithm it is told.
        EXPECT_NE(header.find(std::string(", algorithm=") + c.algorithm + ","), std::string::npos);
        // No row asks for userhash, so the user name is always sent in the clear.
        EXPECT_EQ(header.find("userhash"), std::string::npos);
    }
}

TEST(HttpAuthTest, DigestEscapesQuotesInUserName) {
    SHttpChallenge challenge;
    challenge.m_scheme = "digest";
    challenge.m_params = {{"realm", "r"}, {"nonce", "n"}};
    const std::string header =
        HttpDigestAuthorization(challenge, "a\"b\\c", "p", "GET", "/", "c", 1);
    // Each quote and backslash in the user name gets a backslash: a"b\c is sent as a\"b\\c.
    EXPECT_EQ(header.rfind("Digest username=\"a\\\"b\\\\c\"", 0), 0u) << header;
}

TEST(HttpAuthTest, CachePrefersDigestAndCountsRequests) {
    CHttpAuthCache cache;
    EXPECT_TRUE(cache.Empty());
    // An empty cache has nothing to answer with and yields an empty string rather than an
    // unauthenticated header.
    EXPECT_EQ(cache.Authorization("u", "p", "GET", "/"), "");

    const struct {
        const char* header;
        bool accepted;
        const char* prefix;
    } cases[] = {
        {R"(Basic realm="b", Digest realm="d", nonce="n", qop="auth")", true, "Digest "},
        {R"(Basic realm="b")", true, "Basic "},
        {R"(Digest realm="d", nonce="n", algorithm=SHA-256, Basic realm="b")", true, "Digest "},
        {R"(Digest realm="d", nonce="n", algorithm=SHA-256-sess, qop="auth")", true, "Digest "},
        // A camera that offers Digest is never answered in Basic, even when
        // its Digest is one this client cannot answer.
        {R"(Digest realm="d", nonce="n", algorithm=SHA-512-256, Basic realm="b")", false, ""},
        {R"(Digest realm="d", nonce="n", algorithm=SHA-512-256)", false, ""},
        {R"(Digest realm="d", nonce="n", qop="auth-int")", true, "Digest "},
        {R"(Digest realm="d", nonce="n", qop="something-else")", false, ""},
        {R"(Digest realm="d")", false, ""},
        {R"(Negotiate)", false, ""},
    };
    // In refused rows the prefix is "", and rfind("", 0) is 0. Those rows therefore check only
    // Accept and Empty, and that Authorization starts with an empty prefix.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // Each row is a camera of its own: a cache remembers its camera's Digest.
        cache = CHttpAuthCache();
        EXPECT_EQ(cache.Accept(ParseHttpChallenges(c.header)), c.accepted);
        EXPECT_EQ(cache.Empty(), !c.accepted);
        EXPECT_EQ(cache.Authorization("u", "p", "GET", "/").rfind(c.prefix, 0), 0u);
    }

    // At this point cache holds the Negotiate row's fresh state, so this Digest challenge is
    // accepted from scratch.
    cache.Accept(ParseHttpChallenges(R"(Digest realm="d", nonce="n", qop="auth")"));
    // The nonce count belongs to the accepted challenge and goes up by one on every Authorization
    // call, whatever the URI.
    EXPECT_NE(cache.Authorization("u", "p", "GET", "/a").find("nc=00000001"), std::string::npos);
    EXPECT_NE(cache.Authorization("u", "p", "GET", "/a").find("nc=00000002"), std::string::npos);
    // Reset forgets the challenge, so Authorization returns "" until Accept succeeds again.
    cache.Reset();
    EXPECT_TRUE(cache.Empty());
    EXPECT_EQ(cache.Authorization("u", "p", "GET", "/a"), "");
}

// A server may offer one challenge per algorithm, in one header or several;
// the strongest one this client knows is answered, whatever the order.
TEST(HttpAuthTest, CacheAnswersTheStrongestDigestOffered) {
    // Each row lists one or more headers, the algorithm text the answer must contain, and the
    // nonce of the challenge it must answer. The ranking shown puts the SHA-256 variants above
    // MD5, skips SHA-512-256 as unknown, and keeps the first of two equals.
    const struct {
        std::vector<const char*> headers;
        const char* algorithm;
        const char* nonce;
    } cases[] = {
        {{R"(Digest realm="r", nonce="m", algorithm=MD5, qop="auth")",
          R"(Digest realm="r", nonce="s", algorithm=SHA-256, qop="auth")"},
         "algorithm=SHA-256,",
         "nonce=\"s\""},
        {{R"(Digest realm="r", nonce="s", algorithm=SHA-256-sess, qop="auth", )"
          R"(Digest realm="r", nonce="m", qop="auth")"},
         "algorithm=SHA-256-sess,",
         "nonce=\"s\""},
        {{R"(Digest realm="r", nonce="x", algorithm=SHA-512-256, qop="auth")",
          R"(Digest realm="r", nonce="m", algorithm=MD5-sess, qop="auth")"},
         "algorithm=MD5-sess,",
         "nonce=\"m\""},
        // Equals: the server's first choice.
        {{R"(Digest realm="r", nonce="a", algorithm=SHA-256, qop="auth")",
          R"(Digest realm="r", nonce="b", algorithm=SHA-256-sess, qop="auth")"},
         "algorithm=SHA-256,",
         "nonce=\"a\""},
    };
    for (const auto& c : cases) {
        // Challenges from every header are gathered into one list, as a server sending the header
        // several times would produce.
        std::vector<SHttpChallenge> challenges;
        for (const char* header : c.headers) {
            for (SHttpChallenge& challenge : ParseHttpChallenges(header))
                challenges.push_back(std::move(challenge));
        }
        CHttpAuthCache cache;
        ASSERT_TRUE(cache.Accept(challenges));
        const std::string answer = cache.Authorization("u", "p", "GET", "/snap.jpg");
        SCOPED_TRACE(answer);
        EXPECT_NE(answer.find(c.algorithm), std::string::npos);
        EXPECT_NE(answer.find(c.nonce), std::string::npos);
    }
}

// The client nonce is fresh and unguessable for each challenge accepted.
TEST(HttpAuthTest, CacheTakesAFreshClientNonceForEachChallenge) {
    const auto challenges =
        ParseHttpChallenges(R"(Digest realm="r", nonce="n", algorithm=SHA-256, qop="auth")");
    // The client nonce must be exactly 32 lowercase hex digits.
    const std::regex cnonce(R"re(cnonce="([0-9a-f]{32})")re");
    std::string previous;
    // Each pass uses a new cache on the same challenge, and its client nonce must differ from the
    // one before.
    for (int i = 0; i < 3; ++i) {
        CHttpAuthCache cache;
        ASSERT_TRUE(cache.Accept(challenges));
        const std::string answer = cache.Authorization("u", "p", "GET", "/");
        std::smatch match;
        ASSERT_TRUE(std::regex_search(answer, match, cnonce)) << answer;
        EXPECT_NE(match[1].str(), previous);
        previous = match[1].str();
    }
}

// Basic shows the password to anyone on the way: a server that once asked
// for Digest does not get it later, not even after a refusal (Reset).
TEST(HttpAuthTest, ACameraThatAskedForDigestNeverGetsBasic) {
    const auto basic = ParseHttpChallenges(R"(Basic realm="b")");
    CHttpAuthCache fresh;
    // With no Digest ever seen, a Basic-only challenge is accepted.
    EXPECT_TRUE(fresh.Accept(basic)) << "a Basic-only camera is answered";
    EXPECT_FALSE(fresh.DigestSeen());

    CHttpAuthCache cache;
    ASSERT_TRUE(cache.Accept(ParseHttpChallenges(R"(Digest realm="d", nonce="n", qop="auth")")));
    EXPECT_TRUE(cache.DigestSeen());
    // Once Digest has been seen, a later Basic challenge is refused and leaves nothing to answer
    // with.
    EXPECT_FALSE(cache.Accept(basic));
    EXPECT_EQ(cache.Authorization("u", "p", "GET", "/"), "");
    cache.Reset();
    // Reset clears the accepted challenge but not the memory that Digest was seen, so Basic is
    // still refused.
    EXPECT_FALSE(cache.Accept(basic));
    EXPECT_TRUE(cache.Empty());
    // Digest is still answered.
    EXPECT_TRUE(cache.Accept(ParseHttpChallenges(R"(Digest realm="d", nonce="m")")));
}

// A line break in the user name would end the header and start another.
TEST(HttpAuthTest, DigestRefusesLineBreaksInTheUserName) {
    SHttpChallenge challenge;
    challenge.m_scheme = "digest";
    challenge.m_params = {{"realm", "r"}, {"nonce", "n"}};
    // A CR or LF anywhere in the user name makes the whole answer empty rather than stripping the
    // character.
    for (const char* user : {"a\r\nX-Injected: 1", "a\nb", "a\rb"})
        EXPECT_EQ(HttpDigestAuthorization(challenge, user, "p", "GET", "/", "c", 1), "") << user;
    // Other whitespace, such as a space, is allowed.
    EXPECT_NE(HttpDigestAuthorization(challenge, "a b", "p", "GET", "/", "c", 1), "");
}

} // namespace
