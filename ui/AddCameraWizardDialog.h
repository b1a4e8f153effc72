#pragma once

#include "base/Frame.h"
#include "capture/NetworkCameraPreview.h"
#include "forms/AddCameraWizard.h"

#include <QDialog>
#include <QImage>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class CMainDlg;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;

// The add-camera wizard: device (an attached video device, or a network
// camera by its address), preview with the view types, name, preferences
// and summary. "Finish" adds the camera through the controller, which opens
// its source and makes it the current camera.
class CAddCameraWizardDialog : public QDialog {
public:
    // Runs the camera settings dialog on the new record, on its basic page;
    // true when it ended with "OK".
    using CustomizeFn = std::function<bool(CCameraData& camera)>;

    CAddCameraWizardDialog(CMainDlg& dlg, QWidget* parent);
    ~CAddCameraWizardDialog() override;

    // Opens the wizard on its first page; with the table full it shows the
    // refusal instead and returns false (the dialog is then not to be shown).
    bool Begin();
    void SetCustomize(CustomizeFn fn) { m_customize = std::move(fn); }

    const CAddCameraWizard& Wizard() const { return m_wizard; }
    int Page() const { return m_wizard.Page(); }
    // The buttons, as a click runs them.
    void Next();
    void Previous();
    // "Cancel": asks, and on yes closes the preview and the wizard.
    void reject() override;

    // The device page.
    QListWidget* DeviceList() const { return m_devices; }
    QCheckBox* ShareDevices() const { return m_share; }
    QLabel* UsedBy() const { return m_usedBy; }
    QTabWidget* SourceTabs() const { return m_sourceTabs; }
    QLineEdit* UrlEdit() const { return m_url; }
    QSpinBox* PortEdit() const { return m_port; }
    QLineEdit* UserEdit() const { return m_user; }
    QLineEdit* PasswordEdit() const { return m_password; }
    // The preview page.
    QLabel* Picture() const { return m_picture; }
    bool ShowsPicture() const;
    QRadioButton* ViewTypeButton(int viewType) const;
    // The name and preferences pages.
    QLineEdit* NameEdit() const { return m_name; }
    QRadioButton* CustomizeButton() const { return m_customizeYes; }
    // The summary page's texts, by row.
    QString SummaryText(int row) const;
    QPushButton* NextButton() const { return m_next; }
    // The camera index "Finish" added, -1 before.
    int AddedCamera() const { return m_added; }
    // Takes the previewed device's newest frame (every 100 ms).
    void RefreshPreview();

private:
    void MakeDevicePage();
    void MakePreviewPage();
    void MakeNamePage();
    void MakePreferencesPage();
    void MakeSummaryPage();
    void FillDevices();
    void ShowPage();
    void StartPreview();
    void StopPreview();
    void StartNetworkPreview();
    void ShowNetworkPreview(uint64_t request, const SNetworkPreview& preview);
    void ShowPicture(const uint8_t* frame, SFrameSize size);
    void ShowLastPicture();
    void Finish();
    void CloseWizard();

    CMainDlg& m_dlg;
    CAddCameraWizard m_wizard;
    CustomizeFn m_customize;
    QLabel* m_heading = nullptr;
    QStackedWidget* m_pages = nullptr;
    QTabWidget* m_sourceTabs = nullptr;
    QListWidget* m_devices = nullptr;
    QCheckBox* m_share = nullptr;
    QLabel* m_usedBy = nullptr;
    QLineEdit* m_url = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_picture = nullptr;
    QButtonGroup* m_viewTypes = nullptr;
    QLineEdit* m_name = nullptr;
    QRadioButton* m_customizeNo = nullptr;
    QRadioButton* m_customizeYes = nullptr;
    std::vector<QLabel*> m_summary;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
    QTimer m_previewTimer;
    // The device whose source the preview started, -1 for none.
    int m_previewDevice = -1;
    uint64_t m_sequence = 0;
    // The newest network preview asked for; an older answer is dropped.
    uint64_t m_networkRequest = 0;
    QImage m_lastPicture;
    int m_added = -1;
    bool m_closed = false;
};
