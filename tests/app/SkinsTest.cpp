#include "app/OutlineFile.h"
#include "app/ViewModes.h"
#include "media/GuiApplication.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdlib>
#include <set>

namespace {

const std::string kSysData = std::string(VIGILO_SOURCE_DIR) + "/sysdata/";

// The visible pixels of each row, as a mask the size of the window.
std::vector<std::vector<bool>> VisibleMask(const COutline& outline) {
    std::vector<std::vector<bool>> mask(outline.Height(),
                                        std::vector<bool>(outline.Width(), false));
    for (const SOutlineSpan& s : outline.Spans()) {
        for (int x = s.left; x < s.right; ++x)
            mask[s.y][x] = true;
    }
    return mask;
}

QImage Render(const std::string& path, int width, int height) {
    QSvgRenderer renderer(QString::fromStdString(path));
    EXPECT_TRUE(renderer.isValid()) << path;
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

std::set<int> ShippedSkins() {
    std::set<int> skins;
    for (const auto& mode : ViewModeTable())
        skins.insert(mode.skin);
    return skins;
}

} // namespace

// The committed pictures, outlines and icons are what the generator writes.
TEST(SkinsTest, MatchTheGenerator) {
    const std::string script = std::string(VIGILO_SOURCE_DIR) + "/scripts/make-skins";
    EXPECT_EQ(std::system(("python3 " + script + " --check").c_str()), 0);
}

// Each outline describes its mode's window, keeps the camera area whole, and
// rounds the corners of every skin but the 1024 grid.
TEST(SkinsTest, OutlinesFitTheirModes) {
    for (const auto& mode : ViewModeTable()) {
        SCOPED_TRACE(mode.name);
        std::string error;
        auto outline = COutline::Load(kSysData + OutlineFileName(mode.skin), &error);
        ASSERT_TRUE(outline.has_value()) << error;
        EXPECT_EQ(outline->Width(), mode.width);
        EXPECT_EQ(outline->Height(), mode.height);
        const auto visible = VisibleMask(*outline);
        for (int y = mode.areaTop; y < mode.areaTop + mode.areaHeight; ++y) {
            for (int x = mode.areaLeft; x < mode.areaLeft + mode.areaWidth; ++x)
                ASSERT_TRUE(visible[y][x]) << x << "," << y;
        }
        const int w = mode.width, h = mode.height;
        const bool cornersCut =
            !visible[0][0] && !visible[0][w - 1] && !visible[h - 1][0] && !visible[h - 1][w - 1];
        EXPECT_EQ(cornersCut, SkinHasOutline(mode.skin));
        if (!SkinHasOutline(mode.skin)) {
            EXPECT_EQ(outline->Spans().size(), static_cast<std::size_t>(h)); // whole rows
        }
        // The middle of each edge is part of the window: only corners are cut.
        EXPECT_TRUE(visible[0][w / 2] && visible[h - 1][w / 2] && visible[h / 2][0] &&
                    visible[h / 2][w - 1]);
    }
}

// Cutting the colour key out of a rendered skin gives exactly its outline, at
// the plain and at a doubled pixel ratio, and the camera area is left black.
TEST(SkinsTest, ColourKeyMatchesTheOutline) {
    ASSERT_TRUE(EnsureGuiApplication());
    const QRgb key = qRgb(kColourKeyRed, kColourKeyGreen, kColourKeyBlue);
    for (int skin : ShippedSkins()) {
        SCOPED_TRACE(skin);
        const SViewMode* mode = nullptr;
        for (const auto& m : ViewModeTable()) {
            if (m.skin == skin && mode == nullptr)
                mode = &m;
        }
        std::string error;
        auto outline = COutline::Load(kSysData + OutlineFileName(skin), &error);
        ASSERT_TRUE(outline.has_value()) << error;
        const auto visible = VisibleMask(*outline);
        const std::string path = kSysData + SkinFileName(skin);
        EXPECT_EQ(QSvgRenderer(QString::fromStdString(path)).defaultSize(),
                  QSize(mode->width, mode->height));
        for (int scale : {1, 2}) {
            SCOPED_TRACE(scale);
            const QImage image = Render(path, mode->width * scale, mode->height * scale);
            int faults = 0;
            for (int y = 0; y < image.height() && faults < 5; ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < image.width() && faults < 5; ++x) {
                    const bool shown = visible[y / scale][x / scale];
                    const bool opaque = qAlpha(line[x]) == 255;
                    const bool isKey = opaque && (line[x] & 0xFFFFFF) == (key & 0xFFFFFF);
                    if (!opaque || isKey == shown) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << line[x]
                                      << (shown ? " inside" : " outside");
                        ++faults;
                    }
                }
            }
            for (int y = mode->areaTop * scale; y < (mode->areaTop + mode->areaHeight) * scale;
                 ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = mode->areaLeft * scale; x < (mode->areaLeft + mode->areaWidth) * scale;
                     ++x) {
                    ASSERT_EQ(line[x], qRgb(0, 0, 0)) << "camera pixel " << x << "," << y;
                }
            }
        }
    }
}

// The application icon and the fall-back action icons draw something at the
// sizes they are used at; the action icons in their one colour.
TEST(SkinsTest, IconsRender) {
    ASSERT_TRUE(EnsureGuiApplication());
    const char* names[] = {
        "vigilo",          "camera-photo", "media-record",     "media-playback-stop",
        "alert",           "monitor",      "go-previous",      "go-next",
        "view-fullscreen", "view-grid",    "application-exit", "motion"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string path = kSysData + "icons/" + name + ".svg";
        const QSize size = QSvgRenderer(QString::fromStdString(path)).defaultSize();
        EXPECT_EQ(size.width(), size.height());
        for (int side : {16, 256}) {
            const QImage image = Render(path, side, side);
            int painted = 0, solid = 0;
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    const QRgb p = image.pixel(x, y);
                    painted += qAlpha(p) > 0;
                    if (qAlpha(p) < 255)
                        continue;
                    ++solid;
                    if (std::string(name) != "vigilo") {
                        EXPECT_EQ(p, qRgb(0xdf, 0xe2, 0xe6)) << x << "," << y;
                    }
                }
            }
            // A solid shape of some size, and not a filled square.
            EXPECT_GT(solid, 0) << side;
            EXPECT_GT(painted, side * side / 20) << side;
            EXPECT_LT(painted, side * side) << side;
        }
    }
}
