/*
 * Edits one scheduled event as a date, a time and an event name picked from a combo box. OK runs
 * Take, which passes When() and Event() to the take callback. The dialog closes only when that
 * callback returns Done. Duplicate, BadRow and BadInput each show a message through the notifier
 * and leave the dialog open for another try. SetEvent loads an existing entry before the dialog is
 * shown for editing.
 */
#include "ui/EventDialog.h"
#include "ui/FieldLabel.h"

#include "app/UserNotifier.h"
#include "base/AppName.h"
#include "detect/SchedulerRules.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {} // namespace

CEventDialog::CEventDialog(CUserNotifier& notifier, const QString& title, TakeFn take,
                           QWidget* parent)
    : QDialog(parent), m_notifier(notifier), m_take(std::move(take)) {
    setObjectName("eventDialog");
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setObjectName("eventDate");
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat("yyyy-MM-dd");
    // The range keeps every year at four digits, matching the "yyyy" display.
    m_date->setDateRange(QDate(1000, 1, 1), QDate(9999, 12, 31));
    form->addRow(FieldLabel("&Date:", m_date), m_date);
    // Seconds and milliseconds are dropped, so the starting time is exactly what "HH:mm" shows and
    // what When() reads.
    m_time = new QTimeEdit(QTime(QTime::currentTime().hour(), QTime::currentTime().minute()), this);
    m_time->setObjectName("eventTime");
    m_time->setDisplayFormat("HH:mm");
    form->addRow(FieldLabel("&Time:", m_time), m_time);
    m_event = new QComboBox(this);
    m_event->setObjectName("eventKind");
    for (const char* event : kOfferedSchedulerEvents) {
        m_event->addItem(event);
    }
    form->addRow(FieldLabel("&Event:", m_event), m_event);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Take()) {
            accept();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CEventDialog::SetEvent(const SEventWhen& when, const std::string& event) {
    m_date->setDate(QDate(when.year, when.month, when.day));
    m_time->setTime(QTime(when.hour, when.minute));
    // findText matches exactly. An empty event matches nothing and leaves the current choice as it
    // is.
    const int index = m_event->findText(QString::fromStdString(event));
    if (index >= 0) {
        m_event->setCurrentIndex(index);
    } else if (!event.empty()) {
        // A service switch written in the list is not offered, but is kept
        // when the row is edited.
        m_event->addItem(QString::fromStdString(event));
        // The added item is appended last, so it sits at index count() - 1.
        m_event->setCurrentIndex(m_event->count() - 1);
    }
}

SEventWhen CEventDialog::When() const {
    const QDate date = m_date->date();
    const QTime time = m_time->time();
    // QDate gives months and days starting at 1, e.g. March 5 is month 3, day 5.
    return {date.year(), date.month(), date.day(), time.hour(), time.minute()};
}

std::string CEventDialog::Event() const {
    return m_event->currentText().toStdString();
}

bool CEventDialog::Take() {
    switch (m_take(When(), Event())) {
    case EEventEdit::Done:
        return true;
    case EEventEdit::Duplicate:
        m_notifier.Show(kMessageBoxTitle, kDuplicateEventMessage,
                        CUserNotifier::EIcon::Information);
        return false;
    case EEventEdit::BadRow:
    case EEventEdit::BadInput:
        m_notifier.Show(kMessageBoxTitle, kBadEventMessage, CUserNotifier::EIcon::Information);
        return false;
    }
    // Reached only for a result outside the listed cases, which counts as refused.
    return false;
}
