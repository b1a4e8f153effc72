/*
 * Edits one weekday period in a form with a weekday box and two "HH:mm" time edits, which
 * SetWindow fills and Window reads back. OK does not accept directly. It calls Take, which passes
 * the current values to the take callback and closes the dialog only when the result is Done. Any
 * other result is shown as an information message and the dialog stays open. Cancel rejects.
 */
#include "ui/WeekdayWindowDialog.h"
#include "ui/FieldLabel.h"

#include "app/UserNotifier.h"
#include "base/AppName.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

QTimeEdit* TimeEdit(const char* objectName, QWidget* parent) {
    // Every edit starts at midnight; the constructor then moves the stop edit to 23:59, so a new
    // period covers the whole day.
    auto* edit = new QTimeEdit(QTime(0, 0), parent);
    edit->setObjectName(objectName);
    edit->setDisplayFormat("HH:mm");
    return edit;
}

} // namespace

CWeekdayWindowDialog::CWeekdayWindowDialog(CUserNotifier& notifier, const QString& title,
                                           TakeFn take, QWidget* parent)
    : QDialog(parent), m_notifier(notifier), m_take(std::move(take)) {
    setObjectName("weekdayWindowDialog");
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_day = new QComboBox(this);
    m_day->setObjectName("windowDay");
    // The box's index is the day number: item i is kWeekdayNames[i], and Window reads currentIndex
    // back as the day.
    for (const char* day : kWeekdayNames) {
        m_day->addItem(day);
    }
    form->addRow(FieldLabel("&Day of Week:", m_day), m_day);
    m_start = TimeEdit("windowStart", this);
    form->addRow(FieldLabel("&Start Time:", m_start), m_start);
    m_stop = TimeEdit("windowStop", this);
    m_stop->setTime(QTime(23, 59));
    form->addRow(FieldLabel("S&top Time:", m_stop), m_stop);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Connected to accepted rather than straight to accept, so a refused period leaves the dialog
    // open with what was typed.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Take()) {
            accept();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CWeekdayWindowDialog::SetWindow(const SWeekdayWindow& window) {
    // A day outside 0..6 falls back to the first item.
    m_day->setCurrentIndex(window.day >= 0 && window.day < 7 ? window.day : 0);
    m_start->setTime(QTime(window.startHour, window.startMinute));
    m_stop->setTime(QTime(window.stopHour, window.stopMinute));
}

SWeekdayWindow CWeekdayWindowDialog::Window() const {
    SWeekdayWindow window;
    window.day = m_day->currentIndex();
    window.startHour = m_start->time().hour();
    window.startMinute = m_start->time().minute();
    window.stopHour = m_stop->time().hour();
    window.stopMinute = m_stop->time().minute();
    return window;
}

bool CWeekdayWindowDialog::Take() {
    const char* refusal = nullptr;
    // The values are read at the moment of the press; the callback's result alone decides whether
    // the dialog closes.
    switch (m_take(Window())) {
    case EWindowEdit::Done:
        return true;
    case EWindowEdit::StartNotBefore:
        refusal = kStartBeforeStopMessage;
        break;
    case EWindowEdit::Duplicate:
        refusal = kDuplicateWindowMessage;
        break;
    case EWindowEdit::BadRow:
    case EWindowEdit::BadInput:
        // Only a row deleted under an open edit dialog gets here.
        refusal = "The period is no longer in the list.";
        break;
    }
    // Each result other than Done reaches here with its own message; returning false keeps the
    // dialog open.
    m_notifier.Show(kMessageBoxTitle, refusal, CUserNotifier::EIcon::Information);
    return false;
}
