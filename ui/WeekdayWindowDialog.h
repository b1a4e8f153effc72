#pragma once

#include "forms/WeekdayWindowModel.h"

#include <QDialog>

#include <functional>

class CUserNotifier;
class QComboBox;
class QTimeEdit;

// The add and edit dialog of a schedule table's row: a day of the week and
// a start and a stop time ("HH:mm"). "OK" hands them to `take`, which adds
// or edits the row; a refusal is shown and the dialog stays open.
class CWeekdayWindowDialog : public QDialog {
public:
    using TakeFn = std::function<EWindowEdit(const SWeekdayWindow& window)>;

    CWeekdayWindowDialog(CUserNotifier& notifier, const QString& title, TakeFn take,
                         QWidget* parent);

    void SetWindow(const SWeekdayWindow& window);
    SWeekdayWindow Window() const;

    QComboBox* DayBox() const { return m_day; }
    QTimeEdit* StartEdit() const { return m_start; }
    QTimeEdit* StopEdit() const { return m_stop; }

    // "OK", as the button does it: true when the row was taken.
    bool Take();

private:
    CUserNotifier& m_notifier;
    TakeFn m_take;
    QComboBox* m_day = nullptr;
    QTimeEdit* m_start = nullptr;
    QTimeEdit* m_stop = nullptr;
};
