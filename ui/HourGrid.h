#pragma once

#include "config/FieldVisitor.h"

#include <QTableWidget>

// The weekly hour grid: seven rows, Sunday to Saturday, of twenty-four
// hours. A click toggles an hour and a drag paints the same state over the
// hours it passes; Space toggles the current hour; a click on a day's or an
// hour's heading toggles that whole row or column.
class CHourGrid : public QTableWidget {
public:
    static constexpr int kDays = 7;
    static constexpr int kHours = 24;

    explicit CHourGrid(QWidget* parent);

    void SetHours(const CWeekGrid& hours);
    CWeekGrid Hours() const;
    bool IsSet(int day, int hour) const;
    void SetHour(int day, int hour, bool on);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ToggleRow(int day);
    void ToggleColumn(int hour);

    bool m_painting = false;
    bool m_paintValue = false;
};
