/*
 * Keeps a short-lived text label sized and placed over an area. Say stores the text, fits it,
 * shows and raises it, and restarts a single-shot timer that hides it. Place records the area and
 * refits. Fit does nothing until a non-empty area has been placed.
 */
#include "ui/StatusLine.h"

#include <QFontMetrics>

#include <algorithm>

CStatusLine::CStatusLine(QWidget* parent) : QLabel(parent) {
    setObjectName("statusLine");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setStyleSheet("QLabel#statusLine { color: #eeeeee; background: rgba(20, 20, 20, 215);"
                  " border: 1px solid #3a3a3a; border-radius: 4px; padding: 3px 10px; }");
    m_hide.setSingleShot(true);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void CStatusLine::Say(const QString& text, int milliseconds) {
    m_text = text;
    setAccessibleName(text);
    setToolTip(text);
    Fit();
    show();
    raise();
    m_hide.start(milliseconds);
}

void CStatusLine::Place(const QRect& within) {
    m_within = within;
    Fit();
}

void CStatusLine::Fit() {
    if (m_within.isEmpty()) {
        return;
    }
    // As wide as its longest line, wrapped where the area is narrower.
    setText(m_text);
    int natural = 0;
    for (const QString& line : m_text.split('\n')) {
        natural = std::max(natural, fontMetrics().horizontalAdvance(line));
    }
    // Padding on both sides plus 4, capped 8 short of the area: a 300-pixel line in a 250-wide
    // area gives min(242, 324), so 242, and the text wraps.
    const int width = std::max(0, std::min(m_within.width() - 8, natural + 2 * kPadding + 4));
    const int height = heightForWidth(width);
    resize(width, height > 0 ? height : sizeHint().height());
    move(m_within.center().x() - this->width() / 2, m_within.bottom() - this->height() - 4);
}
