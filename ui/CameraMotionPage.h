#pragma once

#include "forms/MotionPreview.h"
#include "ui/CameraPage.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class CMainDlg;
class CMaskEditor;
class QSpinBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// The "Motion Detection" page: the sensitivity, the live picture of the
// camera with its "Motion Ratio:" (a beep when the ratio is above the chosen
// sensitivity), and how long each alert stays locked after it fired. Over
// the picture the user marks the regions detection ignores (the ratio
// follows at once), and sets the light-switch guard; both are kept beside
// the settings file when the dialog applies.
class CCameraMotionPage : public QWidget, public ICameraPage {
public:
    // `camera` is the table index, -1 for a camera that is not in the table
    // yet (then a webcam's device is the record's capture index).
    CCameraMotionPage(CMainDlg& dlg, int camera, QWidget* parent);
    ~CCameraMotionPage() override;

    QString PageTitle() const override { return "Motion Detection"; }
    void Load(const CCameraData& camera) override;
    void Save(CCameraData& camera) const override;
    void Leave() override;
    void Applied(const CCameraData& camera) override;

    CMaskEditor& MaskEditor() { return *m_maskEditor; }
    int LightSwitchPercent() const;

    // The offered detection-delay values, in seconds.
    static const std::array<int, 22>& DelayChoices();

    // One tick of the preview timer, as the timer does it.
    void PreviewTick();
    bool IsPreviewing() const { return m_timer.isActive(); }
    QString RatioText() const;
    // What the preview area shows: the last picture, or why there is none.
    const QImage& PreviewPicture() const { return m_picture; }
    QString PreviewText() const;
    int BeepCount() const { return m_beeps; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void StartPreview();
    void MaskChanged();
    void StopPreview();
    int PreviewDevice() const;

    CMainDlg& m_dlg;
    int m_camera;
    QComboBox* m_sensitivity = nullptr;
    QLabel* m_preview = nullptr;
    CMaskEditor* m_maskEditor = nullptr; // the preview itself
    QSpinBox* m_lightSwitch = nullptr;
    QLineEdit* m_ratio = nullptr;
    std::array<QComboBox*, 7> m_delays{};
    QGroupBox* m_fireByMotion = nullptr;
    std::array<QCheckBox*, 8> m_motionAlerts{};
    QTimer m_timer;
    CMotionPreview m_motion;
    QImage m_picture;
    std::vector<uint8_t> m_frame;
    uint64_t m_sequence = 0;
    // What the loaded record says about where its pictures come from.
    bool m_watchable = false;
    bool m_network = false;
    int m_captureIndex = -1;
    int m_orientation = 0;
    int m_interval = 100;
    // The device whose refresh the preview asked for, to end it again.
    int m_previewDevice = -1;
    int m_beeps = 0;
};
