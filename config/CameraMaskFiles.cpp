/*
 * Keeps each camera's motion-detection mask and light-switch percentage in files under the program
 * folder. The files are named by an identity hashed from the camera's creation time, type and
 * source, not from its name or table position. Masks are read from binary (P5) or text (P2) PGM
 * and reduced to ignored or examined pixels by a half-scale threshold, then written back as 8-bit
 * P5. Writes replace the target through a renamed temporary file, and a missing file reads as no
 * mask or an off guard.
 */
#include "config/CameraMaskFiles.h"

#include "base/PathJoin.h"
#include "config/CameraData.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

// A mask is at most this large (a 16384 x 16384 picture at 16 bits).
constexpr std::size_t kMaxFileBytes =
    2u * CCameraMaskFiles::kMaxSide * CCameraMaskFiles::kMaxSide + 4096;

uint64_t Fnv1a(const std::string& text) {
    // The 64-bit FNV-1a offset basis and prime: each byte is xor-ed in, then the hash is
    // multiplied.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Reads the next header token, skipping white space and "#" comments.
bool NextToken(const std::string& bytes, std::size_t& pos, std::string& token) {
    token.clear();
    while (pos < bytes.size()) {
        const char c = bytes[pos];
        if (c == '#') {
            // A comment runs to the end of its line; the line break is then skipped as white
            // space.
            while (pos < bytes.size() && bytes[pos] != '\n' && bytes[pos] != '\r')
                ++pos;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++pos;
        } else {
            break;
        }
    }
    while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos])) &&
           bytes[pos] != '#') {
        token += bytes[pos++];
        if (token.size() > 12)
            return false;
    }
    return !token.empty();
}

bool ReadNumber(const std::string& bytes, std::size_t& pos, long max, long& value) {
    std::string token;
    if (!NextToken(bytes, pos, token))
        return false;
    value = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        // Checked after each digit, so value never passes max times ten plus nine and cannot
        // overflow; with max 255, the token "300" fails at 300.
        if (value > max)
            return false;
    }
    return true;
}

bool ReadFile(const std::string& path, std::string& bytes, bool& missing, std::string& error) {
    missing = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        // A file that cannot be opened is an error only when it exists; an absent one sets missing
        // and leaves error untouched.
        missing = !std::filesystem::exists(path, ec);
        if (!missing)
            error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    if (bytes.size() > kMaxFileBytes) {
        error = path + ": too large for a mask";
        return false;
    }
    return true;
}

// Writes a temporary file beside `path` and renames it over: readers see
// the old file or the new one, never a part.
bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::string temp = path + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (file == nullptr) {
        error = temp + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    // Writing and closing must both succeed before the rename; on any failure the temporary file
    // is removed and the target keeps its old contents.
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool RemoveFile(const std::string& path, std::string& error) {
    std::error_code ec;
    // Removing a file that does not exist raises no error, so clearing an absent mask succeeds.
    std::filesystem::remove(path, ec);
    if (ec) {
        error = path + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

CCameraMaskFiles::CCameraMaskFiles(std::string programFolder)
    : m_programFolder(std::move(programFolder)) {}

std::string CCameraMaskFiles::Identity(const CCameraData& camera) {
    // The identity survives renaming the camera but changes with its URL, device id, type or
    // creation time, after which its old files are no longer found.
    const std::string& source = camera.IsNetworkCamera() ? camera.m_ipUrl : camera.m_deviceId;
    const uint64_t hash = Fnv1a(camera.m_createdTime + '\n' + camera.m_type + '\n' + source);
    char text[24];
    std::snprintf(text, sizeof text, "cam-%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string CCameraMaskFiles::Folder() const {
    return JoinPath(m_programFolder, kFolderName);
}

std::string CCameraMaskFiles::MaskPath(const CCameraData& camera) const {
    return JoinPath(Folder(), Identity(camera) + ".pgm");
}

std::string CCameraMaskFiles::LightSwitchPath(const CCameraData& camera) const {
    return JoinPath(Folder(), Identity(camera) + ".lightswitch");
}

bool CCameraMaskFiles::ParsePgm(const std::string& bytes, SMaskImage& image, std::string& error) {
    // The image is reset first, so on any failure the caller holds an empty image.
    image = SMaskImage{};
    std::size_t pos = 0;
    std::string magic;
    if (!NextToken(bytes, pos, magic) || (magic != "P5" && magic != "P2")) {
        error = "not a PGM image (it must start with P5 or P2)";
        return false;
    }
    long width = 0, height = 0, maxValue = 0;
    if (!ReadNumber(bytes, pos, kMaxSide, width) || !ReadNumber(bytes, pos, kMaxSide, height) ||
        !ReadNumber(bytes, pos, 65535, maxValue) || width < 1 || height < 1 || maxValue < 1) {
        error = "the PGM header is damaged or its size is out of range";
        return false;
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Above 255, each binary sample is two bytes, most significant first.
    const std::size_t sampleBytes = maxValue > 255 ? 2 : 1;
    std::vector<uint8_t> mask(pixels);
    // Samples below half the scale are ignored and the rest examined: maxValue 255 gives half 128,
    // so 0..127 are ignored; maxValue 1 gives half 1, so only 0 is ignored.
    const long half = (maxValue + 1) / 2;
    if (magic == "P5") {
        // Exactly one white-space byte separates the header from the samples.
        ++pos;
        // pos passes the end when the file stops right after the maximum value; the first check
        // then fails before the size test.
        if (pos > bytes.size() || bytes.size() - pos < pixels * sampleBytes) {
            error = "the PGM image is truncated";
            return false;
        }
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
        for (std::size_t i = 0; i < pixels; ++i) {
            const long v =
                sampleBytes == 2 ? (long{data[2 * i]} << 8) | data[2 * i + 1] : long{data[i]};
            mask[i] = v < half ? SMaskImage::kIgnored : SMaskImage::kExamined;
        }
    } else {
        for (std::size_t i = 0; i < pixels; ++i) {
            long v = 0;
            // Each text sample is one token no greater than maxValue; running out of tokens early
            // fails the parse.
            if (!ReadNumber(bytes, pos, maxValue, v)) {
                error = "the PGM image is truncated or holds a value past its maximum";
                return false;
            }
            mask[i] = v < half ? SMaskImage::kIgnored : SMaskImage::kExamined;
        }
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.swap(mask);
    return true;
}

std::string CCameraMaskFiles::WritePgm(const SMaskImage& image) {
    // Always written as 8-bit P5 with the pixel bytes as the image holds them, so a reload applies
    // the 128 threshold to those bytes.
    std::string bytes = "P5\n# Vigilo detection mask: black is ignored\n" +
                        std::to_string(image.width) + " " + std::to_string(image.height) +
                        "\n255\n";
    bytes.append(image.pixels.begin(), image.pixels.end());
    return bytes;
}

bool CCameraMaskFiles::LoadMask(const CCameraData& camera, SMaskImage& image,
                                std::string& error) const {
    image = SMaskImage{};
    const std::string path = MaskPath(camera);
    std::string bytes;
    bool missing = false;
    if (!ReadFile(path, bytes, missing, error))
        return missing;
    if (!ParsePgm(bytes, image, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool CCameraMaskFiles::StoreMask(const CCameraData& camera, const SMaskImage& image,
                                 std::string& error) const {
    if (!image.IsValid() || image.width > kMaxSide || image.height > kMaxSide) {
        error = "the mask has no pixels or is too large";
        return false;
    }
    // A mask that ignores no pixel is removed rather than written, so an all-examined mask and a
    // missing file mean the same.
    if (!image.IgnoresAny())
        return ClearMask(camera, error);
    return ReplaceFile(MaskPath(camera), WritePgm(image), error);
}

bool CCameraMaskFiles::ClearMask(const CCameraData& camera, std::string& error) const {
    return RemoveFile(MaskPath(camera), error);
}

int CCameraMaskFiles::LoadLightSwitch(const CCameraData& camera) const {
    std::ifstream in(LightSwitchPath(camera));
    int percent = 0;
    // An absent file, a non-number or a value outside 0..100 all read as 0, the guard off.
    if (!(in >> percent) || percent < 0 || percent > 100)
        return 0;
    return percent;
}

bool CCameraMaskFiles::StoreLightSwitch(const CCameraData& camera, int percent,
                                        std::string& error) const {
    if (percent < 0 || percent > 100) {
        error = "the light-switch guard is a percentage from 0 (off) to 100";
        return false;
    }
    // 0 is stored by removing the file, which a later load reads back as 0.
    if (percent == 0)
        return RemoveFile(LightSwitchPath(camera), error);
    return ReplaceFile(LightSwitchPath(camera), std::to_string(percent) + "\n", error);
}
