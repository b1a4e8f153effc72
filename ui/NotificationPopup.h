#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPropertyAnimation;

// Vigilo's own notice where the desktop has no notification service: a
// frameless window in the lower-right corner of the screen with the title,
// the text and the snapshot, which fades out after a while. A click on it
// runs `clicked` and closes it.
class CNotificationPopup : public QWidget {
public:
    CNotificationPopup(const QString& title, const QString& text, const QString& imagePath,
                       int showMs, std::function<void()> clicked);

    QString Title() const;
    QString Text() const;
    bool HasPicture() const { return m_hasPicture; }
    // Starts the fade now instead of after the showing time.
    void Fade();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void PlaceInCorner();

    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    bool m_hasPicture = false;
    std::function<void()> m_clicked;
    QPropertyAnimation* m_fade = nullptr;
};
