/*
 * Implements the mask and light-switch commands of the configuration tool. Run matches the
 * arguments and dispatches to MaskSet, MaskClear or LightSwitch. Each of these first loads the
 * settings file through LoadCamera to pick the camera record by its 1-based number, then acts
 * through CCameraMaskFiles rooted at the settings file's folder. A bad camera number, percentage
 * or image returns exitRefused, while a settings file that does not load, an image file that
 * cannot be opened or a failed store returns exitFailed. DecodeImage turns PGM or PNG bytes into
 * an SMaskImage in which dark pixels are ignored.
 */
#include "tools/MaskCommands.h"

#include "base/PathJoin.h"
#include "config/CameraMaskFiles.h"
#include "config/SysDataFile.h"
#include "tools/ConfigTool.h"

#include <QByteArray>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// 64 << 20 bytes is 64 MiB, the most MaskSet will accept from an image file.
constexpr std::size_t kMaxImageBytes = 64u << 20;

// The folder holding `path`, made absolute and normalized first, so a bare name such as "site.cfg"
// yields the working directory; "." when the absolute path cannot be formed.
std::string FolderOf(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? "." : absolute.lexically_normal().parent_path().string();
}

// A whole number from `text`, or false.
bool ParseInt(const std::string& text, long max, long& value) {
    // Nine digits at most keep the value below 10^9, inside a long, before it is compared with
    // max; signs, spaces and empty text are refused. Example: "007" gives 7, and "1000001" with
    // max 1000000 gives false.
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    // `value` is written even when false is returned, so callers use it only on true.
    return value <= max;
}

// The camera record numbered `number` (from 1) in FILE, or an exit code.
int LoadCamera(const std::string& path, const std::string& number, CCameraData& camera,
               std::ostream& err) {
    // The file object is rooted at the settings file's folder but loads the exact path given.
    CSysDataFile file(FolderOf(path), false);
    file.m_path = path;
    file.Load();
    // The outcomes are told apart so the message says whether the file is not a configuration, is
    // damaged, or failed some other way; any outcome but done stops here.
    if (file.LastOutcome() == CSysDataFile::notConfig) {
        err << "vigilo-config: " << path << ": not a Vigilo configuration file\n";
        return CConfigTool::exitFailed;
    }
    if (file.LastOutcome() == CSysDataFile::failed) {
        err << "vigilo-config: " << file.LastError() << " (the file is truncated or corrupt)\n";
        return CConfigTool::exitFailed;
    }
    if (file.LastOutcome() != CSysDataFile::done) {
        err << "vigilo-config: " << file.LastError() << "\n";
        return CConfigTool::exitFailed;
    }
    const int count = file.m_sysData.GetCameraCount();
    long index = 0;
    // The number is parsed with a generous cap and then checked against the real count: with 3
    // cameras, "0", "4" and "x" are all refused, and the message says the file has 3 cameras
    // numbered from 1.
    if (!ParseInt(number, 1000000, index) || index < 1 || index > count) {
        err << "vigilo-config: camera " << number << ": no such camera; " << path << " has "
            << count << (count == 1 ? " camera" : " cameras") << ", numbered from 1\n";
        return CConfigTool::exitRefused;
    }
    // The user's 1-based number becomes GetCamera's 0-based index: camera 1 is record 0.
    camera = file.m_sysData.GetCamera(static_cast<int>(index - 1));
    return CConfigTool::exitOk;
}

int MaskSet(const std::string& path, const std::string& number, const std::string& imagePath,
            std::ostream& out, std::ostream& err) {
    CCameraData camera;
    // The camera is checked before the image is opened, so a wrong number is reported without
    // reading the image file.
    if (const int code = LoadCamera(path, number, camera, err); code != CConfigTool::exitOk)
        return code;
    std::ifstream in(imagePath, std::ios::binary);
    if (!in) {
        err << "vigilo-config: " << imagePath << ": cannot be read\n";
        return CConfigTool::exitFailed;
    }
    std::string bytes;
    // One byte beyond the limit is requested so an oversized file shows in gcount without reading
    // all of it: 64 MiB + 1 bytes read means too large.
    bytes.resize(kMaxImageBytes + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    SMaskImage image;
    std::string error;
    if (bytes.size() > kMaxImageBytes) {
        error = "too large for a mask";
    }
    // Mask files are touched only after this point, so a refused image leaves the stored mask as
    // it was.
    if (!error.empty() || !CMaskCommands::DecodeImage(bytes, image, error)) {
        err << "vigilo-config: " << imagePath << ": " << error << " (nothing written)\n";
        return CConfigTool::exitRefused;
    }
    const CCameraMaskFiles files(FolderOf(path));
    // An image with no black pixel would mask nothing, so any existing mask is removed instead of
    // an empty one being stored.
    if (!image.IgnoresAny()) {
        if (!files.ClearMask(camera, error)) {
            err << "vigilo-config: " << error << "\n";
            return CConfigTool::exitFailed;
        }
        out << "The image has no black pixel: camera " << number << " (" << camera.m_name
            << ") has no mask now.\n";
        return CConfigTool::exitOk;
    }
    if (!files.StoreMask(camera, image, error)) {
        err << "vigilo-config: " << error << "\n";
        return CConfigTool::exitFailed;
    }
    out << "Camera " << number << " (" << camera.m_name << "): mask " << files.MaskPath(camera)
        << "\n";
    return CConfigTool::exitOk;
}

int MaskClear(const std::string& path, const std::string& number, std::ostream& out,
              std::ostream& err) {
    CCameraData camera;
    if (const int code = LoadCamera(path, number, camera, err); code != CConfigTool::exitOk)
        return code;
    std::string error;
    if (!CCameraMaskFiles(FolderOf(path)).ClearMask(camera, error)) {
        err << "vigilo-config: " << error << "\n";
        return CConfigTool::exitFailed;
    }
    out << "Camera " << number << " (" << camera.m_name << ") has no mask now.\n";
    return CConfigTool::exitOk;
}

int LightSwitch(const std::string& path, const std::string& number, const std::string& percent,
                std::ostream& out, std::ostream& err) {
    long value = 0;
    // The percentage is checked before the settings file is loaded, so a bad value is refused
    // without reading the file; ParseInt's max of 100 gives the 0 to 100 range.
    if (!ParseInt(percent, 100, value)) {
        err << "vigilo-config: " << percent
            << ": the light-switch guard is a whole percentage from 0 (off) to 100\n";
        return CConfigTool::exitRefused;
    }
    CCameraData camera;
    if (const int code = LoadCamera(path, number, camera, err); code != CConfigTool::exitOk)
        return code;
    std::string error;
    if (!CCameraMaskFiles(FolderOf(path))
             .StoreLightSwitch(camera, static_cast<int>(value), error)) {
        err << "vigilo-config: " << error << "\n";
        return CConfigTool::exitFailed;
    }
    out << "Camera " << number << " (" << camera.m_name << "): light-switch guard "
        << (value == 0 ? std::string("off") : std::to_string(value) + "%") << "\n";
    return CConfigTool::exitOk;
}

} // namespace

bool CMaskCommands::DecodeImage(const std::string& bytes, SMaskImage& image, std::string& error) {
    // PGM files begin with "P5" (binary) or "P2" (plain text) and go to ParsePgm; anything else
    // must be a PNG.
    if (bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '2'))
        return CCameraMaskFiles::ParsePgm(bytes, image, error);
    static const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
    // compare stops at the string's end, so input shorter than the eight-byte PNG signature also
    // fails here.
    if (bytes.compare(0, 8, kPngSignature, 8) != 0) {
        error = "not a PGM or PNG image";
        return false;
    }
    QImage png;
    if (!png.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                          static_cast<int>(bytes.size()), "PNG") ||
        png.isNull()) {
        error = "the PNG image is damaged";
        return false;
    }
    // Either side above CCameraMaskFiles::kMaxSide is refused before the grey copy and the pixel
    // loop are made.
    if (png.width() > CCameraMaskFiles::kMaxSide || png.height() > CCameraMaskFiles::kMaxSide) {
        error = "the image is larger than a camera's picture can be";
        return false;
    }
    // Every colour type becomes 8-bit grey; a pixel below 128 is ignored and 128 or above keeps
    // what Examined gave it, so black (0) is ignored and mid-grey 128 is not.
    const QImage grey = png.convertToFormat(QImage::Format_Grayscale8);
    image = SMaskImage::Examined(grey.width(), grey.height());
    // Pixels are row-major; the index y × width + x is formed in size_t so the product does not
    // overflow int.
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (row[x] < 128)
                image.pixels[static_cast<std::size_t>(y) * grey.width() + x] = SMaskImage::kIgnored;
    }
    return true;
}

bool CMaskCommands::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                        int& exitCode) {
    // Each command is recognized only with its exact argument count; anything else returns false
    // and leaves exitCode unset, so the caller can try other commands.
    if (args.size() == 5 && args[0] == "mask" && args[1] == "set") {
        exitCode = MaskSet(args[2], args[3], args[4], out, err);
        return true;
    }
    if (args.size() == 4 && args[0] == "mask" && args[1] == "clear") {
        exitCode = MaskClear(args[2], args[3], out, err);
        return true;
    }
    if (args.size() == 4 && args[0] == "lightswitch") {
        exitCode = LightSwitch(args[1], args[2], args[3], out, err);
        return true;
    }
    return false;
}
