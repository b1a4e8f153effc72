#include "ui/ViewCaption.h"

#include "media/Overlay.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

namespace {

QFont CaptionFont(const CCameraData& camera) {
    QFont font(QString::fromStdString(camera.m_fontName));
    font.setPixelSize(std::max(1, camera.m_fontSize));
    font.setBold(camera.m_fontBold != 0);
    font.setItalic(camera.m_fontItalic != 0);
    font.setUnderline(camera.m_fontUnderline != 0);
    font.setStrikeOut(camera.m_fontStrikeOut != 0);
    return font;
}

} // namespace

CCameraData FitCaption(const CCameraData& camera, const std::tm& now, int width) {
    CCameraData fitted = camera;
    if (camera.m_fontSize <= 0 || width <= 0) {
        return fitted;
    }
    QString caption = QString::fromStdString(CaptionText(camera, now));
    QString message = QString::fromStdString(camera.m_message);
    const bool dateOrTime = camera.m_showDate == 1 || camera.m_showTime == 1;
    const bool showMessage = camera.m_showMessage == 1 && !message.isEmpty();
    // A message that shares the date's place is one line with the caption.
    if (dateOrTime && showMessage && camera.m_messagePos == camera.m_dateTimePos) {
        caption += QLatin1Char(' ') + message;
        fitted.m_showMessage = 0;
        message.clear();
    }
    const QFontMetricsF metrics(CaptionFont(camera));
    // The text box is laid out in whole pixels; a pixel spare keeps a text
    // that just fits from wrapping its last word.
    const qreal room = width - 2;
    const auto oneLine = [&](const QString& text) {
        return metrics.elidedText(text.simplified(), Qt::ElideRight, room).toStdString();
    };
    fitted.m_name = oneLine(caption);
    fitted.m_showCameraName = fitted.m_name.empty() ? 0 : 1;
    fitted.m_showDate = 0;
    fitted.m_showTime = 0;
    if (!message.isEmpty()) {
        fitted.m_message = oneLine(message);
    }
    return fitted;
}
