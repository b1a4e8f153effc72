#pragma once

#include "forms/EventListModel.h"

#include <QDialog>

#include <functional>

class CUserNotifier;
class QComboBox;
class QDateEdit;
class QTimeEdit;

// The add and edit dialog of a scheduled event: a date, a time ("HH:mm")
// and one of the offered events. "OK" hands them to `take`, which adds or
// edits the entry; a refusal is shown and the dialog stays open.
class CEventDialog : public QDialog {
public:
    using TakeFn = std::function<EEventEdit(const SEventWhen& when, const std::string& event)>;

    CEventDialog(CUserNotifier& notifier, const QString& title, TakeFn take, QWidget* parent);

    void SetEvent(const SEventWhen& when, const std::string& event);
    SEventWhen When() const;
    std::string Event() const;

    QDateEdit* DateEdit() const { return m_date; }
    QTimeEdit* TimeEdit() const { return m_time; }
    QComboBox* EventBox() const { return m_event; }

    // "OK", as the button does it: true when the event was taken.
    bool Take();

private:
    CUserNotifier& m_notifier;
    TakeFn m_take;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    QComboBox* m_event = nullptr;
};
