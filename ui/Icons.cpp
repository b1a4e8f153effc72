/*
 * Gives each action icon as a QIcon, tinted to a requested colour, and keeps every result in a
 * cache. NameOf maps each icon to a theme name and a shipped SVG name; either may be absent.
 * MakeIcon tries the theme icon first and then the shipped file, and Tinted recolours what it
 * finds. VigiloIcon is the only entry point and makes each icon and tint pair just once.
 */
#include "ui/Icons.h"

#include "app/ProgramFolder.h"
#include "app/ShippedData.h"
#include "base/PathJoin.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>

#include <map>
#include <utility>

namespace {

struct SIconName {
    const char* theme;
    // Any icon with a null name here can come only from the theme; without a theme icon its result
    // is a null QIcon.
    const char* shipped; // sysdata/icons/<name>.svg; null when none ships
};

SIconName NameOf(EIcon icon) {
    switch (icon) {
    case EIcon::Snapshot:
        return {"camera-photo-symbolic", "camera-photo"};
    case EIcon::Record:
        return {"media-record-symbolic", "media-record"};
    case EIcon::Stop:
        return {"media-playback-stop-symbolic", "media-playback-stop"};
    case EIcon::Alert:
        return {"security-high-symbolic", "alert"};
    case EIcon::Monitor:
        return {"network-transmit-receive-symbolic", "monitor"};
    case EIcon::Previous:
        return {"go-previous-symbolic", "go-previous"};
    case EIcon::Next:
        return {"go-next-symbolic", "go-next"};
    case EIcon::FullScreen:
        return {"view-fullscreen-symbolic", "view-fullscreen"};
    case EIcon::ViewModes:
        return {"view-grid-symbolic", "view-grid"};
    case EIcon::Exit:
        return {"application-exit-symbolic", "application-exit"};
    case EIcon::Motion:
        return {"dialog-warning-symbolic", "motion"};
    case EIcon::Menu:
        return {"open-menu-symbolic", "view-grid"};
    case EIcon::Minimize:
        return {"window-minimize-symbolic", "go-next"};
    case EIcon::Cycle:
        return {"media-playlist-repeat-symbolic", "go-next"};
    case EIcon::More:
        return {"view-more-symbolic", "view-more"};
    case EIcon::App:
        // The empty theme name makes MakeIcon skip the theme and go straight to the shipped file.
        return {"", "vigilo"};
    case EIcon::ViewNormal:
        return {"camera-web-symbolic", nullptr};
    case EIcon::ViewTopDown:
        return {"object-flip-vertical-symbolic", nullptr};
    case EIcon::ViewMirror:
        return {"object-flip-horizontal-symbolic", nullptr};
    case EIcon::ViewIndoor:
        return {"user-home-symbolic", nullptr};
    case EIcon::ViewOutdoor:
        return {"weather-clear-symbolic", nullptr};
    case EIcon::ViewBirdview:
        return {"find-location-symbolic", nullptr};
    }
    // Reached only for a value that none of the cases names.
    return {"", nullptr};
}

// SourceIn keeps each pixel's alpha but takes the tint's colour, so the shape stays and every
// drawn pixel turns the tint colour. Each of the five sides is drawn at ratios 1 and 2, and a size
// the source cannot draw is skipped.
QIcon Tinted(const QIcon& source, const QColor& tint) {
    QIcon tinted;
    for (int side : {16, 20, 24, 32, 48}) {
        for (qreal ratio : {1.0, 2.0}) {
            QPixmap pixmap = source.pixmap(QSize(side, side), ratio);
            if (pixmap.isNull()) {
                continue;
            }
            QPainter painter(&pixmap);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(pixmap.rect(), tint);
            painter.end();
            tinted.addPixmap(pixmap);
        }
    }
    return tinted;
}

// Declared ahead so that VigiloIcon, defined before the body, can call it.
QIcon MakeIcon(EIcon icon, const QColor& tint);

} // namespace

QIcon VigiloIcon(EIcon icon, QColor tint) {
    // Views ask again at every state change; each icon is made once.
    static std::map<std::pair<int, QRgb>, QIcon> made;
    const auto key = std::make_pair(static_cast<int>(icon), tint.rgba());
    if (const auto found = made.find(key); found != made.end()) {
        return found->second;
    }
    QIcon result = MakeIcon(icon, tint);
    made.emplace(key, result);
    return result;
}

namespace {

QIcon MakeIcon(EIcon icon, const QColor& tint) {
    // Computed on the first call only, because the executable's path does not change while the
    // program runs.
    static const std::string shippedFolder = ShippedSysDataFolder(ExecutablePath());
    // Changes the theme for the whole application, and does so before any theme lookup, so
    // hasThemeIcon below searches the named theme.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") {
        QIcon::setThemeName("Adwaita");
    }
    const SIconName name = NameOf(icon);
    QIcon found;
    if (name.theme[0] != '\0' && QIcon::hasThemeIcon(name.theme)) {
        found = QIcon::fromTheme(name.theme);
    } else if (name.shipped != nullptr && !shippedFolder.empty()) {
        const std::string path =
            JoinPath(JoinPath(shippedFolder, "icons"), std::string(name.shipped) + ".svg");
        if (QFile::exists(QString::fromStdString(path))) {
            found = QIcon(QString::fromStdString(path));
        }
    }
    // The App icon keeps its own colours. A null icon goes back untinted, and the null result is
    // cached too.
    if (found.isNull() || icon == EIcon::App) {
        return found;
    }
    return Tinted(found, tint);
}

} // namespace
