#pragma once

#include "ui/CameraPage.h"

#include <QWidget>

#include <array>

class CHourGrid;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QSpinBox;

// The "Alert Period" page: the alerts the period fires and when it fires
// them, and the weekly hours in which any alert of the camera may fire.
class CCameraAlertPeriodPage : public QWidget, public ICameraPage {
public:
    explicit CCameraAlertPeriodPage(QWidget* parent);

    QString PageTitle() const override { return "Alert Period"; }
    void Load(const CCameraData& camera) override;
    void Save(CCameraData& camera) const override;

    CHourGrid* Grid() const { return m_grid; }

private:
    // Enables the day, hour, minute and cycle fields the chosen kind uses and
    // offers its cycles, `every` chosen when offered. With `keepUnoffered`
    // (a stored value) a cycle that is not offered is added rather than lost.
    void FollowKind(int every, bool keepUnoffered);

    QGroupBox* m_fireByPeriod = nullptr;
    std::array<QCheckBox*, 8> m_alerts{};
    QComboBox* m_kind = nullptr;
    QComboBox* m_day = nullptr;
    QSpinBox* m_hour = nullptr;
    QSpinBox* m_minute = nullptr;
    QComboBox* m_every = nullptr;
    QRadioButton* m_anyTime = nullptr;
    QRadioButton* m_checkedHours = nullptr;
    CHourGrid* m_grid = nullptr;
};
