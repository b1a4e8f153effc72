#pragma once

#include "ui/CameraPage.h"

#include <QWidget>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The "Basic" page: the camera's name, what it is and how it is reached
// (the device of a webcam, the address and login of a network camera),
// whether it is in use ("View"), its picture orientation and when it was added.
class CCameraBasicPage : public QWidget, public ICameraPage {
public:
    explicit CCameraBasicPage(QWidget* parent);

    QString PageTitle() const override { return "Basic"; }
    void Load(const CCameraData& camera) override;
    void Save(CCameraData& camera) const override;

    // The orientation choices and their view-type values.
    static const std::vector<std::pair<QString, int>>& Orientations();

private:
    QLineEdit* m_name = nullptr;
    QLabel* m_type = nullptr;
    QLineEdit* m_device = nullptr;
    QLineEdit* m_url = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_enabled = nullptr;
    QComboBox* m_orientation = nullptr;
    QLabel* m_created = nullptr;
    // A motion-highlighting view (3, 4, 5) is not one of the orientations
    // offered here; it is kept unless another orientation is chosen.
    int m_loadedViewType = 0;
};
