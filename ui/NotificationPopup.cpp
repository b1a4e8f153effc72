/*
 * Shows a frameless, always-on-top tool window that takes no focus, with a bold title, wrapped
 * text and an optional snapshot, placed above the lower-right corner of the primary screen's
 * available area. A single-shot timer of `showMs` starts an opacity animation from 1 to 0. When
 * the animation finishes the window closes, and because it deletes itself on close, that also
 * frees it. A left click runs the callback and closes it at once.
 */
#include "ui/NotificationPopup.h"

#include "ui/Look.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Fade length in milliseconds, gap to the available area's edges, and the width the snapshot is
// scaled to.
constexpr int kFadeMs = 800;
constexpr int kMargin = 16;
constexpr int kPictureWidth = 128;

} // namespace

CNotificationPopup::CNotificationPopup(const QString& title, const QString& text,
                                       const QString& imagePath, int showMs,
                                       std::function<void()> clicked)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      m_clicked(std::move(clicked)) {
    setObjectName("notification-popup");
    // The popup has no parent, so deleting on close is what frees it, whether a click or the end
    // of the fade closes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(title);
    setAccessibleName(title);
    setAccessibleDescription(text);
    setCursor(Qt::PointingHandCursor);
    setToolTip("Click to show this camera");
    setAutoFillBackground(true);
    QPalette look = palette();
    look.setColor(QPalette::Window, kLookWindow.lighter(160));
    look.setColor(QPalette::WindowText, kLookText);
    setPalette(look);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    const QPixmap picture(imagePath);
    // An empty path or an unreadable image gives no picture, and the popup then uses the narrower
    // 280-pixel width.
    if (!imagePath.isEmpty() && !picture.isNull()) {
        auto* image = new QLabel(this);
        image->setPixmap(picture.scaledToWidth(kPictureWidth, Qt::SmoothTransformation));
        image->setAccessibleName("Snapshot");
        layout->addWidget(image);
        m_hasPicture = true;
    }
    auto* words = new QVBoxLayout;
    m_title = new QLabel(title, this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_text = new QLabel(text, this);
    m_text->setWordWrap(true);
    words->addWidget(m_title);
    words->addWidget(m_text);
    words->addStretch(1);
    layout->addLayout(words, 1);
    // The width is fixed first so that adjustSize finds the wrapped text's height for that width,
    // and PlaceInCorner needs that final size.
    setFixedWidth(m_hasPicture ? 380 : 280);
    adjustSize();
    PlaceInCorner();

    m_fade = new QPropertyAnimation(this, "windowOpacity", this);
    m_fade->setDuration(kFadeMs);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    connect(m_fade, &QPropertyAnimation::finished, this, &QWidget::close);
    // With `this` as context, the timer's lambda does not run once a click has closed and deleted
    // the popup.
    QTimer::singleShot(showMs, this, [this] { Fade(); });
}

QString CNotificationPopup::Title() const {
    return m_title->text();
}

QString CNotificationPopup::Text() const {
    return m_text->text();
}

void CNotificationPopup::Fade() {
    // Starting a running animation again would restart it from full opacity, so a fade already
    // under way is left alone.
    if (m_fade->state() != QAbstractAnimation::Running) {
        m_fade->start();
    }
}

void CNotificationPopup::PlaceInCorner() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    // Example: an available area whose right edge is 1919 and bottom edge is 1039, with a 380 by
    // 120 popup, puts the popup at (1523, 903).
    move(area.right() - width() - kMargin, area.bottom() - height() - kMargin);
}

void CNotificationPopup::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        if (m_clicked) {
            m_clicked();
        }
        // The callback runs before close, while the popup still exists.
        close();
    }
}
