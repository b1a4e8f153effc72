#include "net/Crypto.h"

#include <algorithm>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

// The block functions take int lengths; working in slices keeps any input
// size safe. Both are whole Base64 groups (3 bytes in, 4 characters out).
constexpr std::size_t kEncodeSlice = 3 * 1024;
constexpr std::size_t kDecodeSlice = 4 * 1024;

const unsigned char* Bytes(std::string_view data) {
    // A default string_view has no data pointer; OpenSSL wants a real one.
    static const unsigned char kEmpty = 0;
    return data.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(data.data());
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

template <std::size_t N> std::string Hex(const std::array<std::uint8_t, N>& digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (std::uint8_t byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

// One-shot EVP digest of data; false when the library refuses the algorithm.
template <std::size_t N>
bool Digest(const EVP_MD* type, std::string_view data, std::array<std::uint8_t, N>& digest) {
    unsigned int length = 0;
    return type &&
           EVP_Digest(Bytes(data), data.size(), digest.data(), &length, type, nullptr) == 1 &&
           length == digest.size();
}

} // namespace

std::string Base64Encode(std::string_view data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    unsigned char block[kEncodeSlice / 3 * 4 + 1]; // + the NUL EVP_EncodeBlock adds
    for (std::size_t pos = 0; pos < data.size(); pos += kEncodeSlice) {
        const std::string_view slice = data.substr(pos, kEncodeSlice);
        const int n = EVP_EncodeBlock(block, Bytes(slice), static_cast<int>(slice.size()));
        out.append(reinterpret_cast<const char*>(block), static_cast<std::size_t>(n));
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    // EVP_DecodeBlock skips white space at the ends, accepts no padding rules
    // and decodes "=" as zero bits, so the text is checked here first.
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    const std::string_view body = text.substr(0, text.size() - padding);
    if (!std::all_of(body.begin(), body.end(), IsBase64Char))
        return std::nullopt;

    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned char block[kDecodeSlice / 4 * 3];
    for (std::size_t pos = 0; pos < text.size(); pos += kDecodeSlice) {
        const std::string_view slice = text.substr(pos, kDecodeSlice);
        const int n = EVP_DecodeBlock(block, Bytes(slice), static_cast<int>(slice.size()));
        if (n < 0)
            return std::nullopt;
        out.append(reinterpret_cast<const char*>(block), static_cast<std::size_t>(n));
    }
    // The padded group decoded to zero bytes in place of the "=" signs.
    out.resize(out.size() - padding);
    return out;
}

std::optional<Md5Digest> Md5(std::string_view data) {
    Md5Digest digest{};
    if (!Digest(EVP_md5(), data, digest))
        return std::nullopt;
    return digest;
}

std::string Md5Hex(std::string_view data) {
    const auto digest = Md5(data);
    return digest ? Hex(*digest) : std::string();
}

std::optional<Sha256Digest> Sha256(std::string_view data) {
    Sha256Digest digest{};
    if (!Digest(EVP_sha256(), data, digest))
        return std::nullopt;
    return digest;
}

std::string Sha256Hex(std::string_view data) {
    const auto digest = Sha256(data);
    return digest ? Hex(*digest) : std::string();
}

std::optional<Md5Digest> HmacMd5(std::string_view key, std::string_view data) {
    // HMAC replaces a key longer than the 64-byte block by its digest; doing
    // it here keeps any key length within HMAC()'s int.
    Md5Digest hashedKey{};
    if (key.size() > 64) {
        const auto digest = Md5(key);
        if (!digest)
            return std::nullopt;
        hashedKey = *digest;
        key = std::string_view(reinterpret_cast<const char*>(hashedKey.data()), hashedKey.size());
    }
    Md5Digest digest{};
    unsigned int length = 0;
    if (!HMAC(EVP_md5(), Bytes(key), static_cast<int>(key.size()), Bytes(data), data.size(),
              digest.data(), &length) ||
        length != digest.size())
        return std::nullopt;
    return digest;
}

std::string HmacMd5Hex(std::string_view key, std::string_view data) {
    const auto digest = HmacMd5(key, data);
    return digest ? Hex(*digest) : std::string();
}
