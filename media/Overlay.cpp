/*
 * Draws a camera's caption and a fixed brand mark onto frames with Qt. CaptionOf builds the name,
 * date and time text, using locale forms that are kept per thread. DrawOverlay then decides
 * whether the message joins the caption or gets its own box, and measures each box through
 * PlacedBox and a per-thread CMeasureCache. It fills the backgrounds, draws the text, and draws
 * the brand mark last. Every box is measured top-aligned and then shifted down for the middle or
 * bottom row. Because the per-thread state is thread_local, it needs no locks.
 */
#include "media/Overlay.h"

#include "config/CameraData.h"
#include "media/GuiApplication.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTime>

#include <vector>

namespace {

// The font family from the settings is cut to this many characters with QString::left.
constexpr int kFamilyMaxChars = 255;
// Roughly half of the full alpha, 255.
constexpr int kTranslucentAlpha = 127;

struct SPlacement {
    Qt::Alignment horizontal = Qt::AlignLeft;
    int row = 0; // 0 top, 1 middle, 2 bottom
};

// Positions 0..8 run left to right, top to bottom; others draw at the top left.
SPlacement PlacementOf(int position) {
    if (position < 0 || position > 8)
        return {};
    constexpr Qt::Alignment kColumns[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    // For example, position 5 gives column 5 % 3 = 2 (right) and row 5 / 3 = 1 (middle).
    return {kColumns[position % 3], position / 3};
}

// The value holds red in its lowest byte, green in the next and blue in the third. The top byte is
// ignored, so 0x0000FF gives pure red.
QColor ColourOf(int32_t bbggrr, int alpha) {
    const auto v = static_cast<uint32_t>(bbggrr);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF), alpha);
}

// The locale's long time form carries a time-zone name; the caption has none.
QString TimeFormatWithoutZone(const QString& format) {
    // Drops every 't' outside single quotes, because quoted letters are literal text. The quotes
    // themselves are kept. simplified() then removes the space that was left, so "HH:mm:ss t"
    // becomes "HH:mm:ss".
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.simplified();
}

struct SLocaleForms {
    QLocale locale = QLocale::system();
    QString time = TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat));
};

const SLocaleForms& LocaleForms() {
    // Each thread builds its own forms on first use, so no locking is needed.
    thread_local const SLocaleForms forms;
    return forms;
}

QString CaptionOf(const CCameraData& camera, const std::tm& now) {
    QString caption;
    // Each flag counts as on only when it equals 1. Any other value leaves that part out.
    if (camera.m_showCameraName == 1 && !camera.m_name.empty())
        caption = QString::fromStdString(camera.m_name);
    const bool date = camera.m_showDate == 1;
    const bool time = camera.m_showTime == 1;
    if (date || time) {
        if (!caption.isEmpty())
            caption += QLatin1Char(' ');
        const SLocaleForms& forms = LocaleForms();
        if (date) {
            // std::tm counts years from 1900 and months from 0, hence the two offsets.
            const QDate day(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
            caption += forms.locale.toString(day, QLocale::LongFormat);
        }
        if (time) {
            if (date)
                caption += QLatin1Char(' ');
            caption +=
                forms.locale.toString(QTime(now.tm_hour, now.tm_min, now.tm_sec), forms.time);
        }
    }
    return caption;
}

struct SFontSpec {
    QString family;
    int pixelSize = 0;
    int style = 0; // bold 1, italic 2, underline 4, strike-out 8

    // The defaulted comparison checks all three fields. The measure cache uses it as part of its
    // key.
    bool operator==(const SFontSpec&) const = default;
};

QFont MakeFont(const SFontSpec& fontSpec) {
    QFont font(fontSpec.family);
    font.setPixelSize(fontSpec.pixelSize);
    font.setBold(fontSpec.style & 1);
    font.setItalic(fontSpec.style & 2);
    font.setUnderline(fontSpec.style & 4);
    font.setStrikeOut(fontSpec.style & 8);
    return font;
}

// Text boxes measured on this thread. The caption changes once a second at
// most, so a handful of entries serves every camera a thread draws for.
class CMeasureCache {
public:
    // Compares the cheap fields before the text and the font. A miss measures the text and stores
    // the result. Once there are 32 entries, m_next overwrites them in turn, starting from the
    // oldest.
    QRectF Measure(const SFontSpec& fontSpec, const QString& text, int flags,
                   const QRectF& layout) {
        for (const SEntry& entry : m_entries) {
            if (entry.flags == flags && entry.layout == layout && entry.text == text &&
                entry.fontSpec == fontSpec)
                return entry.box;
        }
        // The text wraps inside `layout`, so the box depends on the layout as well, and the layout
        // is part of the key.
        const QRectF box = QFontMetricsF(MakeFont(fontSpec)).boundingRect(layout, flags, text);
        SEntry entry{fontSpec, text, flags, layout, box};
        if (m_entries.size() < kCapacity) {
            m_entries.push_back(std::move(entry));
        } else {
            m_entries[m_next] = std::move(entry);
            m_next = (m_next + 1) % kCapacity;
        }
        return box;
    }

private:
    static constexpr std::size_t kCapacity = 32;
    struct SEntry {
        SFontSpec fontSpec;
        QString text;
        int flags;
        QRectF layout;
        QRectF box;
    };
    std::vector<SEntry> m_entries;
    std::size_t m_next = 0;
};

CMeasureCache& MeasureCache() {
    thread_local CMeasureCache cache;
    return cache;
}

int FlagsOf(const SPlacement& placement) {
    // Text is always measured and drawn top-aligned. The vertical position comes only from the
    // shift in PlacedBox.
    return static_cast<int>(placement.horizontal | Qt::AlignTop) | Qt::TextWordWrap;
}

// The text's box in the layout, moved to its row.
QRectF PlacedBox(const SFontSpec& fontSpec, const QString& text, const SPlacement& placement,
                 const QRectF& layout) {
    QRectF box = MeasureCache().Measure(fontSpec, text, FlagsOf(placement), layout);
    // For example, with a layout 240 high and a box 30 high, the middle row moves down by 105 and
    // the bottom row by 210.
    if (placement.row == 1)
        box.translate(0, (layout.height() - box.height()) * 0.5);
    else if (placement.row == 2)
        box.translate(0, layout.height() - box.height());
    return box;
}

} // namespace

SFrameSize PictureCanvasSize(int sizeChoice) {
    switch (sizeChoice) {
    case 0:
        return {160, 120};
    case 1:
        return {320, 240};
    case 2:
        return {480, 360};
    case 3:
        return {640, 480};
    default:
        return {0, 0};
    }
}

std::string CaptionText(const CCameraData& camera, const std::tm& now) {
    // Called only for its effect. Its result is not checked, so the text is built even when no GUI
    // application exists.
    EnsureGuiApplication();
    return CaptionOf(camera, now).toStdString();
}

void DrawOverlay(const CCameraData& camera, QImage& image, SFrameSize canvas, const std::tm& now) {
    QString caption = CaptionOf(camera, now);
    const QString message = QString::fromStdString(camera.m_message);
    // Returning here skips the brand mark too. A message that is set but hidden still gets past
    // this check.
    if ((caption.isEmpty() && message.isEmpty()) || image.isNull() || !EnsureGuiApplication())
        return;

    if (canvas.width <= 0 || canvas.height <= 0)
        canvas = {image.width(), image.height()};
    // Boxes follow the canvas rather than the image, so text can fall outside a smaller image.
    const QRectF layout(0, 0, canvas.width, canvas.height);

    const bool dateOrTime = camera.m_showDate == 1 || camera.m_showTime == 1;
    const bool showMessage = camera.m_showMessage == 1 && !message.isEmpty();
    // Only when the two positions are equal does the message join the caption, after a space, and
    // it is then drawn at the caption's position.
    const bool joined = dateOrTime && showMessage && camera.m_messagePos == camera.m_dateTimePos;
    if (joined)
        caption += QLatin1Char(' ') + message;
    const bool messageBox = showMessage && !joined;

    const SFontSpec font{QString::fromStdString(camera.m_fontName).left(kFamilyMaxChars),
                         camera.m_fontSize,
                         (camera.m_fontBold ? 1 : 0) | (camera.m_fontItalic ? 2 : 0) |
                             (camera.m_fontUnderline ? 4 : 0) | (camera.m_fontStrikeOut ? 8 : 0)};
    // A size no font can have draws no text; the brand mark still appears.
    const bool drawText = font.pixelSize > 0;

    QPainter painter;
    if (!painter.begin(&image))
        return;
    painter.setRenderHint(QPainter::TextAntialiasing);

    if (drawText) {
        const SPlacement captionAt = PlacementOf(camera.m_dateTimePos);
        const SPlacement messageAt = PlacementOf(camera.m_messagePos);
        QRectF captionBox;
        QRectF messageRect;
        if (!caption.isEmpty())
            captionBox = PlacedBox(font, caption, captionAt, layout);
        if (messageBox)
            messageRect = PlacedBox(font, message, messageAt, layout);

        // -1 means no background. It covers kTextBackgroundNone and any unknown style.
        int alpha = -1;
        if (camera.m_textBkStyle == kTextBackgroundSolid)
            alpha = 255;
        else if (camera.m_textBkStyle == kTextBackgroundTranslucent)
            alpha = kTranslucentAlpha;
        // Both backgrounds are filled before any text is drawn, so if the two boxes overlap, one
        // box's fill does not cover the other's text.
        if (alpha >= 0) {
            const QColor background = ColourOf(camera.m_textBkColor, alpha);
            if (!captionBox.isEmpty())
                painter.fillRect(captionBox, background);
            if (!messageRect.isEmpty())
                painter.fillRect(messageRect, background);
        }

        painter.setFont(MakeFont(font));
        painter.setPen(ColourOf(camera.m_textColor, 255));
        if (!captionBox.isEmpty())
            painter.drawText(captionBox, FlagsOf(captionAt), caption);
        if (!messageRect.isEmpty())
            painter.drawText(messageRect, FlagsOf(messageAt), message);
    }

    // The brand mark is drawn even when the text size is invalid. It sits bottom-right in a fixed
    // font and colour.
    const SFontSpec brand{QString::fromLatin1(kBrandFamily), kBrandPixelSize, 0};
    const SPlacement brandAt{Qt::AlignRight, 2};
    const QRectF brandBox = PlacedBox(brand, QString::fromLatin1(kBrandMark), brandAt, layout);
    painter.setFont(MakeFont(brand));
    painter.setPen(QColor::fromRgba(kBrandArgb));
    painter.drawText(brandBox, FlagsOf(brandAt), QString::fromLatin1(kBrandMark));
    painter.end();
}
