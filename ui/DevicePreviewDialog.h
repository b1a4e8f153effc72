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
// closed again when the dialog ends (2244).
class CDevicePreviewDialog : public QDialog {
public:
    CDevicePreviewDialog(CMainDlg& dlg, QWidget* parent);
    ~CDevicePreviewDialog() override;

private:
    void Select(int device);
    void ReleaseDevice();
    void Refresh();

    CMainDlg& m_dlg;
    QListWidget* m_list = nullptr;
    QLabel* m_picture = nullptr;
    QTimer m_timer;
    int m_device = -1;
    uint64_t m_sequence = 0;
};
