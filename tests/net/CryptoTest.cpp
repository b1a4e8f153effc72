#include "net/Crypto.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

std::string Repeat(char c, std::size_t count) {
    return std::string(count, c);
}

// Written out independently of the code under test.
template <std::size_t N> std::string ToHex(const std::array<std::uint8_t, N>& digest) {
    std::string hex;
    char pair[3];
    for (std::uint8_t byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

// RFC 1321's test suite.
TEST(CryptoTest, Md5MatchesPublishedVectors) {
    const struct {
        std::string text;
        std::string hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Md5Hex(c.text), c.hex);
        const auto raw = Md5(c.text);
        ASSERT_TRUE(raw.has_value());
        EXPECT_EQ(ToHex(*raw), c.hex);
    }
    // Bytes, not C strings: an embedded NUL is hashed.
    EXPECT_EQ(Md5Hex(std::string("a\0b", 3)), "70350f6027bce3713f6b76473084309b");
}

// FIPS 180-2's examples, including the million "a" whose input spans many
// blocks.
TEST(CryptoTest, Sha256MatchesPublishedVectors) {
    const struct {
        std::string text;
        std::string hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        EXPECT_EQ(Sha256Hex(c.text), c.hex);
        const auto raw = Sha256(c.text);
        ASSERT_TRUE(raw.has_value());
        EXPECT_EQ(ToHex(*raw), c.hex);
    }
}

// RFC 2202's HMAC-MD5 cases (the first three are RFC 2104's), and RFC 2195's
// CRAM-MD5 exchange, the use the e-mail login makes of it.
TEST(CryptoTest, HmacMd5MatchesPublishedVectors) {
    std::string counting;
    for (char c = 1; c <= 25; ++c)
        counting += c;
    const struct {
        std::string key;
        std::string data;
        std::string hex;
    } cases[] = {
        {Repeat('\x0b', 16), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {Repeat('\xaa', 16), Repeat('\xdd', 50), "56be34521d144c88dbb8c733f0e8b3f6"},
        {counting, Repeat('\xcd', 50), "697eaf0aca3a3aea3a75164746ffaa79"},
        {Repeat('\x0c', 16), "Test With Truncation", "56461ef2342edc00f9bab995690efd4c"},
        {Repeat('\xaa', 80), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {Repeat('\xaa', 80),
         "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6f630fad67cda0ee1fb1f562db3aa53e"},
        {"tanstaaftanstaaf", "<1896.697170952@postoffice.reston.mci.net>",
         "b913a602c7eda7a495b4e6e7334d3890"},
        {"", "", "74e6f7298a9c2d168935f58c001bad88"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(HmacMd5Hex(c.key, c.data), c.hex);
        const auto raw = HmacMd5(c.key, c.data);
        ASSERT_TRUE(raw.has_value());
        EXPECT_EQ(ToHex(*raw), c.hex);
    }
}

// RFC 4648's vectors, and bytes of every value.
TEST(CryptoTest, Base64EncodesAndDecodesPublishedVectors) {
    const struct {
        std::string plain;
        std::string encoded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\0\0", 3), "AAAA"},
        {std::string("\xff\xfe\x00", 3), "//4A"},
        {std::string("\xfb\xff", 2), "+/8="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(Base64Encode(c.plain), c.encoded);
        const auto decoded = Base64Decode(c.encoded);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, c.plain);
    }

    // Long input is worked through in slices: every length around a slice
    // edge must come back whole.
    std::mt19937 random(11);
    for (std::size_t size : {3071u, 3072u, 3073u, 3074u, 200001u}) {
        std::string plain(size, '\0');
        for (char& c : plain)
            c = static_cast<char>(random());
        const std::string encoded = Base64Encode(plain);
        EXPECT_EQ(encoded.size(), (size + 2) / 3 * 4);
        EXPECT_EQ(Base64Decode(encoded), plain) << size;
    }
}

TEST(CryptoTest, Base64RejectsWhatIsNotBase64) {
    const std::string bad[] = {
        "Zg",       // padding missing
        "Zg=",      // padding cut short
        "Z",        // a lone character
        "Z===",     // three padding signs
        "====",     // padding only
        "=Zg=",     // padding in front
        "Zg==Zm9v", // padding in the middle
        "Zm9v\r\n", // a line break
        " Zm9v",    // white space EVP_DecodeBlock would skip
        "Zm9v ",    //
        "Zm 9",     // white space inside
        "Zm9-",     // the URL-safe alphabet
        "Zm9_",     //
        "Zm9\xc3",  // not ASCII
        std::string("Zm\0v", 4),
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Base64Decode(text).has_value());
    }
}

} // namespace
