#pragma once

#include <QDialog>
#include <QImage>
#include <QTimer>

#include <cstdint>

class CMainDlg;
class QLabel;
class QListWidget;

// The device preview: the capture devices of the last scan and the live
// picture of the one selected. A device opened only for the preview is
// closed again when another is chosen or the dialog ends.
class CDevicePreviewDialog : public QDialog {
public:
    CDevicePreviewDialog(CMainDlg& dlg, QWidget* parent);
    ~CDevicePreviewDialog() override;

    // Takes the device's newest frame when a new one came (every 100 ms).
    void Refresh();
    int Device() const { return m_device; }
    bool ShowsPicture() const;
    // "Current Video Device:  " and the device's display name.
    QString CurrentDeviceText() const;
    // Another device, by its row; -1 for none.
    void Select(int device);

private:
    void ReleaseDevice();

    CMainDlg& m_dlg;
    QListWidget* m_list = nullptr;
    QLabel* m_current = nullptr;
    QLabel* m_picture = nullptr;
    QTimer m_timer;
    int m_device = -1;
    uint64_t m_sequence = 0;
};
