#pragma once

#include <QLabel>
#include <QTimer>

// A line of text over the bottom of the camera area that tells what just
// happened (a snapshot's file, the monitoring address) and goes after a few
// seconds. Clicks pass through it to the views below.
class CStatusLine : public QLabel {
public:
    explicit CStatusLine(QWidget* parent);

    // Shows `text` for `milliseconds`, in place of any line shown before.
    void Say(const QString& text, int milliseconds = kDefaultMs);
    // Where the line may sit: it takes the rectangle's width at most and
    // sits centred at its bottom.
    void Place(const QRect& within);

    static constexpr int kDefaultMs = 5000;
    static constexpr int kPadding = 10;

private:
    void Fit();

    QRect m_within;
    QString m_text;
    QTimer m_hide;
};
