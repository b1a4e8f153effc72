/*
 * Shows a week of hours as a table of coloured cells, one row per day and one column per hour.
 * Each cell's on/off state lives in its Qt::UserRole data, and SetHour() is the single writer of
 * that state together with the cell's colour, tooltip and accessible text. SetHours() and Hours()
 * convert between this state and a CWeekGrid of 1s and 0s. The user changes cells by clicking or
 * dragging, by clicking a header to toggle a whole day or hour, or with Space on the current cell.
 */
#include "ui/HourGrid.h"

#include "forms/WeekdayWindowModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
// Cell backgrounds for hours where alerts are allowed and where they are not.
const QColor kAllowed(0x3d, 0x8e, 0x4f);
const QColor kBlocked(0x2a, 0x2a, 0x2a);
// Fixed pixel size of each hour cell; the widget's fixed size below is derived from it.
constexpr int kCellWidth = 21;
constexpr int kCellHeight = 22;
} // namespace

CHourGrid::CHourGrid(QWidget* parent) : QTableWidget(kDays, kHours, parent) {
    setObjectName("hourGrid");
    setAccessibleName("Alert hours");
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QStringList hours;
    for (int hour = 0; hour < kHours; ++hour) {
        hours << QString::number(hour);
    }
    setHorizontalHeaderLabels(hours);
    QStringList days;
    for (const char* day : kWeekdayNames) {
        days << day;
    }
    setVerticalHeaderLabels(days);
    // The style's smallest section is wider than an hour needs: lowered
    // first, or the default size is clamped to it.
    horizontalHeader()->setMinimumSectionSize(kCellWidth);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultSectionSize(kCellWidth);
    verticalHeader()->setMinimumSectionSize(kCellHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kCellHeight);
    horizontalHeader()->setSectionsClickable(true);
    verticalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int hour) { ToggleColumn(hour); });
    connect(verticalHeader(), &QHeaderView::sectionClicked, this,
            [this](int day) { ToggleRow(day); });
    // Every cell gets an item and starts off; IsSet() reads a missing item as off, and SetHour()
    // ignores it.
    for (int day = 0; day < kDays; ++day) {
        for (int hour = 0; hour < kHours; ++hour) {
            setItem(day, hour, new QTableWidgetItem);
            SetHour(day, hour, false);
        }
    }
    // Gives Space a target before the first click.
    setCurrentCell(0, 0);
    // Header width plus the total of all sections plus the frame on both sides, so the whole grid
    // fits with both scroll bars off.
    const int width =
        verticalHeader()->sizeHint().width() + horizontalHeader()->length() + 2 * frameWidth();
    const int height =
        horizontalHeader()->sizeHint().height() + verticalHeader()->length() + 2 * frameWidth();
    setFixedSize(width, height);
}

void CHourGrid::SetHours(const CWeekGrid& hours) {
    for (int day = 0; day < kDays; ++day) {
        for (int hour = 0; hour < kHours; ++hour) {
            // Only the value 1 turns an hour on; any other value turns it off.
            SetHour(day, hour, hours[day][hour] == 1);
        }
    }
}

CWeekGrid CHourGrid::Hours() const {
    CWeekGrid hours{};
    for (int day = 0; day < kDays; ++day) {
        for (int hour = 0; hour < kHours; ++hour) {
            hours[day][hour] = IsSet(day, hour) ? 1 : 0;
        }
    }
    return hours;
}

bool CHourGrid::IsSet(int day, int hour) const {
    const QTableWidgetItem* cell = item(day, hour);
    return cell != nullptr && cell->data(Qt::UserRole).toBool();
}

void CHourGrid::SetHour(int day, int hour, bool on) {
    QTableWidgetItem* cell = item(day, hour);
    if (cell == nullptr) {
        return;
    }
    cell->setData(Qt::UserRole, on);
    cell->setBackground(on ? kAllowed : kBlocked);
    // The hour is zero-padded, so hour 7 on day 0 gives the first weekday name followed by
    // "07:00".
    const QString when = QString("%1 %2:00").arg(kWeekdayNames[day]).arg(hour, 2, 10, QChar('0'));
    cell->setData(Qt::AccessibleTextRole, when + (on ? ", alerts allowed" : ", no alerts"));
    cell->setToolTip(when);
}

void CHourGrid::ToggleRow(int day) {
    // A day whose hours are all on is cleared; any other day, even one with a single hour off, is
    // set fully on.
    bool all = true;
    for (int hour = 0; hour < kHours; ++hour) {
        all = all && IsSet(day, hour);
    }
    for (int hour = 0; hour < kHours; ++hour) {
        SetHour(day, hour, !all);
    }
}

void CHourGrid::ToggleColumn(int hour) {
    // Same rule as ToggleRow, applied to one hour across all days.
    bool all = true;
    for (int day = 0; day < kDays; ++day) {
        all = all && IsSet(day, hour);
    }
    for (int day = 0; day < kDays; ++day) {
        SetHour(day, hour, !all);
    }
}

void CHourGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Other buttons, clicks outside a cell and a disabled grid fall through to the table's default
    // handling.
    if (event->button() == Qt::LeftButton && index.isValid() && isEnabled()) {
        m_painting = true;
        // The drag paints the opposite of the pressed cell's state, so dragging across mixed cells
        // makes them all equal to that value.
        m_paintValue = !IsSet(index.row(), index.column());
        SetHour(index.row(), index.column(), m_paintValue);
        setCurrentCell(index.row(), index.column());
        setFocus(Qt::MouseFocusReason);
        return;
    }
    QTableWidget::mousePressEvent(event);
}

void CHourGrid::mouseMoveEvent(QMouseEvent* event) {
    // While painting, the table's own move handling is skipped, and moves outside any cell change
    // nothing.
    if (m_painting) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) {
            SetHour(index.row(), index.column(), m_paintValue);
        }
        return;
    }
    QTableWidget::mouseMoveEvent(event);
}

void CHourGrid::mouseReleaseEvent(QMouseEvent* event) {
    // Ends the drag that mousePressEvent started.
    m_painting = false;
    QTableWidget::mouseReleaseEvent(event);
}

void CHourGrid::keyPressEvent(QKeyEvent* event) {
    // Space flips the current cell; other keys, such as the arrows that move the current cell,
    // keep the table's behaviour.
    if (event->key() == Qt::Key_Space && currentRow() >= 0 && currentColumn() >= 0) {
        SetHour(currentRow(), currentColumn(), !IsSet(currentRow(), currentColumn()));
        return;
    }
    QTableWidget::keyPressEvent(event);
}
