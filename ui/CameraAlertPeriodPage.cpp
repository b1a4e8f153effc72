/*
 * Builds and fills the "Alert Period" page of a camera's settings and copies it back to the
 * camera's fields. A table of pointers to members ties each of the eight alert check boxes to its
 * camera field, so Load and Save walk the same list in the same order. FollowKind is the one place
 * that rebuilds the cycle list and enables the day, hour, minute and cycle fields for the chosen
 * period kind. It runs both from Load, with the stored cycle, and whenever the user changes the
 * kind. The hour grid is enabled only while "only in the following checked hours" is chosen.
 */
#include "ui/CameraAlertPeriodPage.h"
#include "ui/FieldLabel.h"

#include "config/CameraData.h"
#include "forms/WeekdayWindowModel.h"
#include "ui/HourGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// One alert row: its check box label, with the mnemonic, and the camera field that stores it as 0
// or 1.
struct SPeriodAlert {
    const char* label;
    int32_t CCameraData::*field;
};

// In the order the period fires them; the client message last.
constexpr std::array<SPeriodAlert, 8> kPeriodAlerts = {{
    {"S&napshot Alert", &CCameraData::m_periodSnapshot},
    {"&FTP Alert", &CCameraData::m_periodFtp},
    {"&URL Alert", &CCameraData::m_periodUrl},
    {"&Sound Alert", &CCameraData::m_periodSound},
    {"Run &EXE Alert", &CCameraData::m_periodRunExe},
    {"E&mail Alert", &CCameraData::m_periodEmail},
    {"&Video Record Alert", &CCameraData::m_periodVideo},
    {"C&lient Alert", &CCameraData::m_periodClient},
}};

// Indexes into the period-kind combo box, in the order its items are added: Hourly 0, Daily 1,
// Weekly 2, cycle of hours 3, cycle of minutes 4.
constexpr int kKindWeekly = 2;
constexpr int kKindCycleOfHours = 3;
constexpr int kKindCycleOfMinutes = 4;

} // namespace

CCameraAlertPeriodPage::CCameraAlertPeriodPage(QWidget* parent) : QWidget(parent) {
    setObjectName("alertPeriodPage");
    auto* layout = new QVBoxLayout(this);

    m_fireByPeriod = new QGroupBox(
        "Enable to fire the following checked alerts according to the selected period.", this);
    m_fireByPeriod->setObjectName("fireByPeriod");
    m_fireByPeriod->setCheckable(true);
    auto* period = new QGridLayout(m_fireByPeriod);
    // The eight boxes fill grid rows 0 and 1, four per row (i / 4, i % 4); the period fields take
    // rows 2 and 3 below them.
    for (size_t i = 0; i < kPeriodAlerts.size(); ++i) {
        auto* box = new QCheckBox(kPeriodAlerts[i].label, m_fireByPeriod);
        box->setObjectName(QString("periodAlert%1").arg(i));
        m_alerts[i] = box;
        period->addWidget(box, static_cast<int>(i) / 4, static_cast<int>(i) % 4);
    }

    m_kind = new QComboBox(m_fireByPeriod);
    m_kind->setObjectName("periodKind");
    m_kind->addItems(
        {"Hourly", "Daily", "Weekly", "Once a cycle of hours", "Once a cycle of minutes"});
    m_day = new QComboBox(m_fireByPeriod);
    m_day->setObjectName("periodDay");
    for (const char* day : kWeekdayNames) {
        m_day->addItem(day);
    }
    m_hour = new QSpinBox(m_fireByPeriod);
    m_hour->setObjectName("periodHour");
    m_hour->setRange(0, 23);
    m_minute = new QSpinBox(m_fireByPeriod);
    m_minute->setObjectName("periodMinute");
    m_minute->setRange(0, 59);
    m_every = new QComboBox(m_fireByPeriod);
    m_every->setObjectName("periodEvery");
    period->addWidget(FieldLabel("&Period:", m_kind), 2, 0);
    period->addWidget(m_kind, 2, 1);
    period->addWidget(FieldLabel("&Every:", m_every), 2, 2);
    period->addWidget(m_every, 2, 3);
    period->addWidget(FieldLabel("&Day:", m_day), 3, 0);
    period->addWidget(m_day, 3, 1);
    auto* time = new QHBoxLayout;
    time->addWidget(m_hour);
    time->addWidget(new QLabel(":", m_fireByPeriod));
    time->addWidget(m_minute);
    time->addStretch(1);
    period->addWidget(FieldLabel("&Time (hour : minute):", m_hour), 3, 2);
    period->addLayout(time, 3, 3);
    m_minute->setAccessibleName("Minute");
    layout->addWidget(m_fireByPeriod);
    // A kind changed by the user keeps the current cycle only if the new kind offers it. An empty
    // cycle list has no valid data, so 0 is passed and the first offered cycle is chosen. For
    // example, "6 hours" becomes "1 minute" on switching to cycles of minutes.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] {
        FollowKind(m_every->currentData().isValid() ? m_every->currentData().toInt() : 0, false);
    });

    auto* hoursBox = new QGroupBox("Alert hours", this);
    auto* hours = new QVBoxLayout(hoursBox);
    m_anyTime = new QRadioButton("The alert could be fired in &any time", hoursBox);
    m_anyTime->setObjectName("anyTime");
    m_checkedHours =
        new QRadioButton("&Only in the following checked hours,the alert could be fired", hoursBox);
    m_checkedHours->setObjectName("checkedHoursOnly");
    auto* group = new QButtonGroup(hoursBox);
    group->addButton(m_anyTime);
    group->addButton(m_checkedHours);
    hours->addWidget(m_anyTime);
    hours->addWidget(m_checkedHours);
    m_grid = new CHourGrid(hoursBox);
    hours->addWidget(m_grid, 0, Qt::AlignHCenter);
    layout->addWidget(hoursBox);
    layout->addStretch(1);
    // The grid follows the radio button from here on; Load also sets it directly, because
    // setChecked on an already checked button emits no toggled signal.
    connect(m_checkedHours, &QRadioButton::toggled, m_grid, &QWidget::setEnabled);

    // Reading order: the box, its alerts, then the period's fields row by row.
    QWidget* previous = m_fireByPeriod;
    for (QWidget* next : std::initializer_list<QWidget*>{
             m_alerts[0], m_alerts[1], m_alerts[2], m_alerts[3], m_alerts[4], m_alerts[5],
             m_alerts[6], m_alerts[7], m_kind, m_every, m_day, m_hour, m_minute, m_anyTime,
             m_checkedHours, m_grid}) {
        // Each call puts `next` right after `previous`, so the chain runs from the group box
        // through the grid.
        setTabOrder(previous, next);
        previous = next;
    }
}

void CCameraAlertPeriodPage::FollowKind(int every, bool keepUnoffered) {
    const int kind = m_kind->currentIndex();
    // Hourly, Daily and Weekly leave the list empty, which tells Save to leave the stored cycle as
    // it was.
    m_every->clear();
    if (kind == kKindCycleOfHours) {
        for (int hours = 2; hours <= 12; ++hours) {
            m_every->addItem(QString("%1 hours").arg(hours), hours);
        }
    } else if (kind == kKindCycleOfMinutes) {
        m_every->addItem("1 minute", 1);
        // Minute cycles are 1 and then 5 to 55 in steps of 5, twelve items in all; hour cycles are
        // 2 to 12.
        for (int minutes = 5; minutes <= 55; minutes += 5) {
            m_every->addItem(QString("%1 minutes").arg(minutes), minutes);
        }
    }
    if (m_every->count() > 0) {
        int index = m_every->findData(every);
        if (index < 0 && every > 0 && keepUnoffered) {
            // A cycle written by hand is kept rather than silently changed.
            m_every->addItem(QString::number(every), every);
            index = m_every->count() - 1;
        }
        // A cycle that is neither offered nor kept falls back to the first item, index 0.
        m_every->setCurrentIndex(std::max(index, 0));
    }
    const bool cycle = kind == kKindCycleOfHours || kind == kKindCycleOfMinutes;
    m_every->setEnabled(cycle);
    m_day->setEnabled(kind == kKindWeekly);
    // The hour is used by Daily and Weekly only (kinds 1 and 2), the minute by every kind that is
    // not a cycle, and the day by Weekly alone.
    m_hour->setEnabled(kind >= 1 && kind <= kKindWeekly);
    m_minute->setEnabled(!cycle);
}

void CCameraAlertPeriodPage::Load(const CCameraData& camera) {
    m_fireByPeriod->setChecked(camera.m_fireByPeriod == 1);
    for (size_t i = 0; i < kPeriodAlerts.size(); ++i) {
        m_alerts[i]->setChecked(camera.*kPeriodAlerts[i].field == 1);
    }
    {
        // Blocking the signal stops the kind handler from rebuilding the cycles with keepUnoffered
        // false. Otherwise a stored cycle of 7 minutes would be lost before FollowKind below can
        // add it as "7".
        const QSignalBlocker quiet(m_kind);
        // Stored kinds outside 0 to 4 are clamped to the nearest kind, and days outside 0 to 6
        // likewise.
        m_kind->setCurrentIndex(std::clamp(camera.m_periodKind, 0, 4));
    }
    FollowKind(camera.m_periodEvery, true);
    m_day->setCurrentIndex(std::clamp(camera.m_periodDay, 0, 6));
    // The spin boxes clamp an out-of-range hour or minute to 0..23 and 0..59.
    m_hour->setValue(camera.m_periodHour);
    m_minute->setValue(camera.m_periodMinute);
    const bool checkedOnly = camera.m_checkedHoursOnly == 1;
    m_checkedHours->setChecked(checkedOnly);
    m_anyTime->setChecked(!checkedOnly);
    m_grid->setEnabled(checkedOnly);
    m_grid->SetHours(camera.m_alertHours);
}

void CCameraAlertPeriodPage::Save(CCameraData& camera) const {
    camera.m_fireByPeriod = m_fireByPeriod->isChecked() ? 1 : 0;
    for (size_t i = 0; i < kPeriodAlerts.size(); ++i) {
        camera.*kPeriodAlerts[i].field = m_alerts[i]->isChecked() ? 1 : 0;
    }
    // The combo box index is stored as the kind, so it must keep the order of the k-constants
    // above.
    camera.m_periodKind = m_kind->currentIndex();
    camera.m_periodDay = m_day->currentIndex();
    camera.m_periodHour = m_hour->value();
    camera.m_periodMinute = m_minute->value();
    // The cycle is kept as it was for the kinds that do not use it.
    if (m_every->count() > 0) {
        camera.m_periodEvery = m_every->currentData().toInt();
    }
    camera.m_checkedHoursOnly = m_checkedHours->isChecked() ? 1 : 0;
    camera.m_alertHours = m_grid->Hours();
}
