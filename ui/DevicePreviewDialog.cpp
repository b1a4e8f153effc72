/*
 * Lists the capture devices of the main dialog's device set and previews the selected one. Select
 * asks the main dialog to start a preview and keeps the device in m_device only when that start
 * returns 1. A 100 ms timer calls Refresh, which paints the device's current frame only when its
 * sequence number differs from the last one painted. Choosing another row, or destroying the
 * dialog, ends the held preview through ReleaseDevice. m_device is -1 whenever no preview is held.
 */
#include "ui/DevicePreviewDialog.h"

#include "app/MainDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CDevicePreviewDialog::CDevicePreviewDialog(CMainDlg& dlg, QWidget* parent)
    : QDialog(parent), m_dlg(dlg) {
    setWindowTitle("Device preview");
    // The dialog deletes itself when closed, and its destructor then releases the previewed
    // device.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setAccessibleName("Capture devices");
    const CDeviceSet& devices = dlg.Devices();
    for (int device = 0; device < devices.Count(); ++device) {
        m_list->addItem(QString::fromStdString(devices.Table()[device].displayName));
    }
    m_list->setMaximumHeight(120);
    layout->addWidget(m_list);
    m_current = new QLabel(this);
    m_current->setAccessibleName("Current Video Device");
    layout->addWidget(m_current);
    // With no devices this text stays and no row is selected, so Select never runs.
    m_picture = new QLabel(devices.Count() > 0 ? "" : "No capture device was found.", this);
    m_picture->setMinimumSize(320, 240);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setStyleSheet("background: #121212; color: #b0b0b0;");
    layout->addWidget(m_picture);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // currentRowChanged reports -1 when the list has no current row, which Select takes as "none".
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { Select(row); });
    connect(&m_timer, &QTimer::timeout, this, [this] { Refresh(); });
    m_timer.start(100);
    if (devices.Count() > 0) {
        // Setting row 0 fires currentRowChanged, which starts the first device's preview.
        m_list->setCurrentRow(0);
    }
}

CDevicePreviewDialog::~CDevicePreviewDialog() {
    ReleaseDevice();
}

void CDevicePreviewDialog::ReleaseDevice() {
    if (m_device >= 0) {
        m_dlg.EndDevicePreview(m_device);
        m_device = -1;
    }
}

void CDevicePreviewDialog::Select(int device) {
    // The previous preview ends before anything else, so at most one device is held at a time.
    ReleaseDevice();
    // A sequence from the previous device means nothing for the new one.
    m_sequence = 0;
    m_picture->setPixmap(QPixmap());
    m_current->clear();
    if (device < 0) {
        return;
    }
    if (const CCaptureSource* source = m_dlg.Devices().Source(device)) {
        m_current->setText("Current Video Device:  " +
                           QString::fromStdString(source->m_displayName));
    }
    // Any result other than 1 leaves m_device at -1 and shows "Not Found".
    if (m_dlg.StartDevicePreview(device) != 1) {
        m_picture->setText("Not Found");
        return;
    }
    m_device = device;
    // This text stays until Refresh paints the first new frame.
    m_picture->setText("Connecting\u2026");
}

QString CDevicePreviewDialog::CurrentDeviceText() const {
    return m_current->text();
}

bool CDevicePreviewDialog::ShowsPicture() const {
    return !m_picture->pixmap().isNull();
}

void CDevicePreviewDialog::Refresh() {
    const CFrameBuffer* buffer = m_dlg.Devices().FindCurrentFrame(m_device);
    // For example, if the buffer still reports sequence 41 and 41 was painted last, nothing is
    // redone.
    if (buffer == nullptr || buffer->Sequence() == m_sequence) {
        return;
    }
    m_sequence = buffer->Sequence();
    QImage picture;
    // The QImage only wraps the frame's bytes without copying them, so the mirrored copy must be
    // made inside Read's callback. The stride is width * 3 with no row padding: a 640-pixel row is
    // 1920 bytes.
    buffer->Read([&](const uint8_t* frame, SFrameSize size) {
        const QImage wrapped(frame, size.width, size.height, size.width * 3, QImage::Format_BGR888);
        // Bottom row first: flipped as it is copied.
        picture = wrapped.mirrored(false, true);
    });
    // The scaled picture fills the label while keeping the frame's aspect ratio.
    m_picture->setPixmap(QPixmap::fromImage(picture).scaled(m_picture->size(), Qt::KeepAspectRatio,
                                                            Qt::SmoothTransformation));
}
