/*
 * Drives the add-camera wizard in a Qt dialog: CAddCameraWizard keeps the state and rules, and
 * this class shows its current page in a stack of widgets and feeds the widgets' values back into
 * it. Next copies the current page's inputs into the wizard and asks it to advance; a refusal is
 * shown through the notifier and the page stays. The preview page shows either an attached device,
 * by polling the controller's frame buffer every 100 ms, or a network camera, read once on a
 * detached thread whose answer is matched against m_networkRequest. Finish changes the camera
 * table through CMainDlg, and m_closed then turns away late preview answers.
 */
#include "ui/AddCameraWizardDialog.h"

#include "app/CameraBinding.h"
#include "app/CameraSettingsCheck.h"
#include "app/MainDlg.h"
#include "app/Messages.h"
#include "base/Limits.h"
#include "capture/StreamUrl.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <thread>

namespace {

// The preview label's fixed size; frames are scaled to fit inside it with their aspect ratio kept.
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;

// One row per summary field, in the order ShowPage fills them: device, name, settings, preview
// type.
const char* const kSummaryLabels[] = {
    "Video device:", "Camera name:", "Settings:", "Preview type:"};

QLabel* Heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

std::string NowText(CMainDlg& dlg) {
    // Creation-time text for the new record, taken from the controller's clock in local time.
    return CreatedTimeText(dlg.Clock().LocalTime());
}

} // namespace

// m_wizard is built from the current configuration and device table, so its device choices come
// from the devices known when the dialog opens.
CAddCameraWizardDialog::CAddCameraWizardDialog(CMainDlg& dlg, QWidget* parent)
    : QDialog(parent), m_dlg(dlg),
      m_wizard(dlg.SysData(), dlg.Devices().Table(), dlg.Devices().Count()) {
    setWindowTitle("Add Camera");
    setObjectName("addCameraWizard");
    auto* layout = new QVBoxLayout(this);
    m_heading = Heading({}, this);
    layout->addWidget(m_heading);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);
    // ShowPage uses the wizard's page number as the stack index, so the order of these calls
    // decides which widget each page number shows.
    MakeDevicePage();
    MakePreviewPage();
    MakeNamePage();
    MakePreferencesPage();
    MakeSummaryPage();

    auto* box = new QDialogButtonBox(this);
    m_previous = box->addButton("&Previous", QDialogButtonBox::ActionRole);
    m_previous->setAccessibleName("Previous");
    m_next = box->addButton("&Next", QDialogButtonBox::ActionRole);
    m_next->setAccessibleName("Next");
    m_next->setDefault(true);
    m_cancel = box->addButton(QDialogButtonBox::Cancel);
    m_cancel->setAccessibleName("Cancel");
    layout->addWidget(box);
    connect(m_previous, &QPushButton::clicked, this, [this] { Previous(); });
    connect(m_next, &QPushButton::clicked, this, [this] { Next(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    // The timer runs only while the preview page is shown; each tick looks for a newer device
    // frame.
    connect(&m_previewTimer, &QTimer::timeout, this, [this] { RefreshPreview(); });
    resize(560, 480);
}

CAddCameraWizardDialog::~CAddCameraWizardDialog() {
    // Releases a device opened for preview and makes any pending network preview answer stale.
    StopPreview();
}

bool CAddCameraWizardDialog::Begin() {
    // A non-empty message is a refusal, such as a full camera table; the device list is filled
    // only once the wizard accepts.
    const SWizardMessage refusal = m_wizard.Begin();
    if (!refusal.Empty()) {
        m_dlg.Notifier().Show(refusal.title, refusal.text, refusal.icon);
        return false;
    }
    FillDevices();
    ShowPage();
    return true;
}

void CAddCameraWizardDialog::MakeDevicePage() {
    auto* page = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(page);
    // Tab 0 is the local device and tab 1 the network camera; Next reads currentIndex() == 1 as
    // choosing a network camera.
    m_sourceTabs = new QTabWidget(page);
    m_sourceTabs->setAccessibleName("Camera source");
    layout->addWidget(m_sourceTabs);

    auto* local = new QWidget(m_sourceTabs);
    auto* localLayout = new QVBoxLayout(local);
    auto* listLabel = new QLabel("Attached video &devices:", local);
    m_devices = new QListWidget(local);
    m_devices->setAccessibleName("Attached video devices");
    listLabel->setBuddy(m_devices);
    localLayout->addWidget(listLabel);
    localLayout->addWidget(m_devices, 1);
    m_share = new QCheckBox("Enable different cameras to use one video device", local);
    m_share->setAccessibleName(m_share->text());
    localLayout->addWidget(m_share);
    m_usedBy = new QLabel(local);
    m_usedBy->setAccessibleName("Devices in use");
    m_usedBy->setWordWrap(true);
    localLayout->addWidget(m_usedBy);
    m_sourceTabs->addTab(local, "&Video Device");

    auto* network = new QWidget(m_sourceTabs);
    auto* form = new QFormLayout(network);
    m_url = new QLineEdit(network);
    m_url->setPlaceholderText("http://camera/snapshot.jpg, rtsp://camera/stream");
    m_url->setAccessibleName("URL");
    form->addRow("&URL:", m_url);
    m_port = new QSpinBox(network);
    m_port->setRange(1, 65535);
    // 80 is only the starting port; the spin box allows 1 to 65535.
    m_port->setValue(80);
    m_port->setAccessibleName("Port");
    form->addRow("P&ort:", m_port);
    m_user = new QLineEdit(network);
    m_user->setAccessibleName("User");
    form->addRow("U&ser:", m_user);
    m_password = new QLineEdit(network);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName("Password");
    form->addRow("Pass&word:", m_password);
    auto* hint = new QLabel("A JPEG picture over HTTP, an MJPEG stream, or an RTSP stream "
                            "(rtsp:// or rtsps://).",
                            network);
    hint->setWordWrap(true);
    form->addRow(hint);
    m_sourceTabs->addTab(network, "Ne&twork Camera");

    // Sharing changes which devices the wizard offers, so the list is rebuilt; FillDevices keeps
    // the selection when its text is still listed.
    connect(m_share, &QCheckBox::toggled, this, [this](bool on) {
        m_wizard.SetShareDevices(on);
        FillDevices();
    });
    // A double-click chooses the device and advances as Next would.
    connect(m_devices, &QListWidget::itemDoubleClicked, this, [this] { Next(); });
    m_pages->addWidget(page);
}

void CAddCameraWizardDialog::MakePreviewPage() {
    auto* page = new QWidget(m_pages);
    auto* layout = new QHBoxLayout(page);
    m_picture = new QLabel(page);
    m_picture->setObjectName("wizardPicture");
    m_picture->setAccessibleName("Preview");
    m_picture->setFixedSize(kPictureWidth, kPictureHeight);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setWordWrap(true);
    m_picture->setStyleSheet("background: #121212; color: #b0b0b0;");
    layout->addWidget(m_picture);
    auto* choices = new QVBoxLayout;
    layout->addLayout(choices);
    m_viewTypes = new QButtonGroup(page);
    for (const SWizardPreviewOption& option : CAddCameraWizard::PreviewOptions()) {
        auto* button = new QRadioButton(option.label, page);
        button->setAccessibleName(option.label);
        // The button id is the option's view type, so idClicked and button(viewType) work in view
        // types directly.
        m_viewTypes->addButton(button, option.viewType);
        choices->addWidget(button);
    }
    choices->addStretch(1);
    // Button 0 is checked as the starting choice; StartPreview later checks the button for the
    // wizard's own view type.
    m_viewTypes->button(0)->setChecked(true);
    connect(m_viewTypes, &QButtonGroup::idClicked, this, [this](int viewType) {
        m_wizard.SetViewType(viewType);
        // The picture turns at once, without waiting for the next frame.
        ShowLastPicture();
    });
    m_pages->addWidget(page);
}

void CAddCameraWizardDialog::MakeNamePage() {
    auto* page = new QWidget(m_pages);
    auto* form = new QFormLayout(page);
    m_name = new QLineEdit(page);
    m_name->setAccessibleName("Name");
    form->addRow("&Name:", m_name);
    // textEdited fires only on user edits, so the text ShowPage sets does not feed back into the
    // wizard.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_wizard.SetName(text.toStdString()); });
    m_pages->addWidget(page);
}

void CAddCameraWizardDialog::MakePreferencesPage() {
    auto* page = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(page);
    m_customizeNo = new QRadioButton("No, just use the default settings", page);
    m_customizeNo->setAccessibleName(m_customizeNo->text());
    m_customizeYes = new QRadioButton("Yes, I want to customize the settings at this time.", page);
    m_customizeYes->setAccessibleName(m_customizeYes->text());
    m_customizeNo->setChecked(true);
    layout->addWidget(m_customizeNo);
    layout->addWidget(m_customizeYes);
    layout->addStretch(1);
    m_pages->addWidget(page);
}

void CAddCameraWizardDialog::MakeSummaryPage() {
    auto* page = new QWidget(m_pages);
    auto* form = new QFormLayout(page);
    for (const char* label : kSummaryLabels) {
        auto* value = new QLabel(page);
        // The accessible name drops the label's trailing colon: "Camera name:" becomes "Camera
        // name".
        value->setAccessibleName(QString(label).chopped(1));
        value->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        form->addRow(label, value);
        m_summary.push_back(value);
    }
    m_pages->addWidget(page);
}

void CAddCameraWizardDialog::FillDevices() {
    // The current item's text is remembered because clear() drops the selection; an item with the
    // same text is selected again after refilling.
    const QString current = m_devices->currentItem() ? m_devices->currentItem()->text() : "";
    m_devices->clear();
    for (const std::string& choice : m_wizard.DeviceChoices()) {
        m_devices->addItem(QString::fromStdString(choice));
    }
    const auto found = m_devices->findItems(current, Qt::MatchExactly);
    if (!found.isEmpty()) {
        m_devices->setCurrentItem(found.first());
    }
    QStringList lines;
    for (const std::string& line : m_wizard.UsedByLines()) {
        lines << QString::fromStdString(line);
    }
    m_usedBy->setText(lines.join('\n'));
}

void CAddCameraWizardDialog::ShowPage() {
    const int page = m_wizard.Page();
    m_pages->setCurrentIndex(page);
    const std::string title = m_wizard.PageTitle();
    // An empty page title shows as "Summary".
    m_heading->setText(title.empty() ? "Summary" : QString::fromStdString(title));
    // Previous is disabled only on the device page.
    m_previous->setEnabled(page > CAddCameraWizard::kDevicePage);
    const QString next = QString::fromStdString(m_wizard.NextButtonText());
    m_next->setText("&" + next);
    m_next->setAccessibleName(next);
    // Leaving the preview page stops the timer but keeps a device preview open, so coming back
    // with the same device skips reopening it; Next from the device page closes it.
    if (page == CAddCameraWizard::kPreviewPage) {
        StartPreview();
    } else {
        m_previewTimer.stop();
    }
    if (page == CAddCameraWizard::kNamePage) {
        // The name field is refilled from the wizard each time, with its text selected so typing
        // replaces it.
        m_name->setText(QString::fromStdString(m_wizard.Name()));
        m_name->setFocus();
        m_name->selectAll();
    }
    if (page == CAddCameraWizard::kSummaryPage) {
        const SWizardSummary summary = m_wizard.Summary();
        // This order must match kSummaryLabels, one text per summary row.
        const std::string texts[] = {summary.device, summary.name, summary.settings,
                                     summary.previewType};
        for (std::size_t i = 0; i < m_summary.size(); ++i) {
            m_summary[i]->setText(QString::fromStdString(texts[i]));
        }
    }
}

void CAddCameraWizardDialog::Next() {
    const int page = m_wizard.Page();
    if (page == CAddCameraWizard::kSummaryPage) {
        Finish();
        return;
    }
    if (page == CAddCameraWizard::kDevicePage) {
        // Both tabs' inputs are handed over whichever tab is shown, so the wizard keeps the
        // network address even when a local device is chosen.
        const bool network = m_sourceTabs->currentIndex() == 1;
        m_wizard.SetNetworkCamera(network);
        m_wizard.SetNetworkAddress(m_url->text().toStdString(), m_port->value(),
                                   m_user->text().toStdString(), m_password->text().toStdString());
        QListWidgetItem* item = m_devices->currentItem();
        // A current item that is not selected counts as no device and is passed as empty text.
        m_wizard.SetDeviceText(item != nullptr && item->isSelected() ? item->text().toStdString()
                                                                     : std::string());
    }
    if (page == CAddCameraWizard::kNamePage) {
        m_wizard.SetName(m_name->text().toStdString());
    }
    if (page == CAddCameraWizard::kPreferencesPage) {
        if (m_customizeYes->isChecked()) {
            // Without a customize callback the settings count as not ended with OK;
            // CustomizeFinished gets the result either way.
            const bool ok = m_customize ? m_customize(m_wizard.Record()) : false;
            m_wizard.CustomizeFinished(ok);
        } else {
            m_wizard.UseDefaultSettings();
        }
    }
    // The wizard checks and advances; the setters above have already changed its state even when
    // it refuses, and the dialog then stays on the same page.
    const SWizardMessage refusal = m_wizard.Next(NowText(m_dlg));
    if (!refusal.Empty()) {
        m_dlg.Notifier().Show(refusal.title, refusal.text, refusal.icon);
        return;
    }
    if (page == CAddCameraWizard::kDevicePage) {
        // Another device, or the network camera, is previewed afresh.
        StopPreview();
    }
    ShowPage();
}

void CAddCameraWizardDialog::Previous() {
    m_wizard.Previous();
    ShowPage();
}

void CAddCameraWizardDialog::StartPreview() {
    // Resetting the sequence makes the first frame found count as new, and the old picture is
    // dropped so a previous device's frame never shows.
    m_sequence = 0;
    m_lastPicture = {};
    m_picture->setPixmap(QPixmap());
    // The radio buttons follow the wizard's view type, which may already have been set on an
    // earlier visit.
    if (QAbstractButton* button = m_viewTypes->button(m_wizard.ViewType())) {
        button->setChecked(true);
    }
    if (m_wizard.IsNetworkCamera()) {
        StartNetworkPreview();
        return;
    }
    const int device = m_wizard.ChosenRow();
    // A negative row means no device was chosen or found.
    if (device < 0) {
        m_picture->setText("Not Found");
        return;
    }
    // The device is reopened only when it differs from the one already previewed; an unchanged
    // device keeps its source from the earlier visit.
    if (m_previewDevice != device) {
        StopPreview();
        // The controller knows the wizard previews (2244), and opens the
        // device's source when no camera has it open.
        m_dlg.Loop().Send(kMsgWizardPreview, 1, 0);
        // A result other than 1 is a failure: the controller is told the wizard no longer
        // previews, undoing the Send above.
        if (m_dlg.StartDevicePreview(device) != 1) {
            m_dlg.Loop().Send(kMsgWizardPreview, 0, 0);
            m_picture->setText("Not Found");
            return;
        }
        m_previewDevice = device;
    }
    m_picture->setText("Connecting\u2026");
    // Polls every 100 ms, and once right away so a frame already waiting shows at once.
    m_previewTimer.start(100);
    RefreshPreview();
}

void CAddCameraWizardDialog::StopPreview() {
    m_previewTimer.stop();
    // A network preview still under way is dropped when it answers.
    ++m_networkRequest;
    // -1 means no device preview, so a second StopPreview does nothing for the device.
    if (m_previewDevice >= 0) {
        m_dlg.EndDevicePreview(m_previewDevice);
        m_dlg.Loop().Send(kMsgWizardPreview, 0, 0);
        m_previewDevice = -1;
    }
}

void CAddCameraWizardDialog::StartNetworkPreview() {
    // The id is taken before the thread starts; StopPreview or a later StartNetworkPreview raises
    // m_networkRequest and makes this answer stale.
    const uint64_t request = ++m_networkRequest;
    // The record is copied into the thread's lambda, so the thread reads nothing from the dialog
    // while it runs.
    const CCameraData camera = m_wizard.NetworkRecord();
    m_picture->setText("Connecting to " + QString::fromStdString(MaskCredentials(camera.m_ipUrl)) +
                       "\u2026");
    QPointer<CAddCameraWizardDialog> self(this);
    // The camera may take seconds to answer, or never: it is read on a
    // thread of its own, and the answer comes back to the GUI thread, where
    // a wizard that closed meanwhile is not touched.
    std::thread([self, request, camera] {
        SNetworkPreview preview = PreviewNetworkCamera(camera);
        // A queued invokeMethod on qApp runs the lambda in the GUI thread's event loop; the
        // QPointer is null by then if the dialog was destroyed.
        QMetaObject::invokeMethod(
            qApp,
            [self, request, preview = std::move(preview)] {
                if (self != nullptr) {
                    self->ShowNetworkPreview(request, preview);
                }
            },
            Qt::QueuedConnection);
    }).detach();
}

void CAddCameraWizardDialog::ShowNetworkPreview(uint64_t request, const SNetworkPreview& preview) {
    // Stale answers and answers after the wizard closed are ignored; both can arrive because the
    // thread is never joined.
    if (request != m_networkRequest || m_closed) {
        return;
    }
    if (preview.m_ok) {
        ShowPicture(preview.m_frame.data(), preview.m_size);
        return;
    }
    // On failure the old frame is cleared so the error text is seen alone.
    m_picture->setPixmap(QPixmap());
    m_picture->setText(
        QString::fromStdString(NetworkPreviewText(m_wizard.NetworkRecord(), preview)));
}

void CAddCameraWizardDialog::RefreshPreview() {
    const CFrameBuffer* buffer = m_dlg.Devices().FindCurrentFrame(m_previewDevice);
    // No buffer, or the same sequence number as last shown, means no new frame, so nothing is
    // redrawn.
    if (buffer == nullptr || buffer->Sequence() == m_sequence) {
        return;
    }
    m_sequence = buffer->Sequence();
    // Read hands the frame to the callback, and ShowPicture copies it before returning.
    buffer->Read([&](const uint8_t* frame, SFrameSize size) { ShowPicture(frame, size); });
}

void CAddCameraWizardDialog::ShowPicture(const uint8_t* frame, SFrameSize size) {
    // A missing or empty frame is ignored, leaving the previous picture up.
    if (frame == nullptr || size.width <= 0 || size.height <= 0) {
        return;
    }
    // Frames are stored bottom row first; the kept copy is upright.
    const QImage wrapped(frame, size.width, size.height, size.width * 3, QImage::Format_BGR888);
    // The wrapper only points at the frame data, 3 bytes per pixel with no row padding; mirrored()
    // makes the copy that is kept after the buffer is released.
    m_lastPicture = wrapped.mirrored(false, true);
    ShowLastPicture();
}

void CAddCameraWizardDialog::ShowLastPicture() {
    if (m_lastPicture.isNull()) {
        return;
    }
    const int viewType = m_wizard.ViewType();
    // View type 1 flips top to bottom, 2 mirrors left to right and 6 does both; any other type
    // shows the picture as stored.
    const bool flip = viewType == 1 || viewType == 6;
    const bool mirror = viewType == 2 || viewType == 6;
    const QImage shown = m_lastPicture.mirrored(mirror, flip);
    // Scaled to fit 320 × 240 with its aspect kept: a 640 × 360 frame shows at 320 × 180.
    m_picture->setPixmap(QPixmap::fromImage(shown).scaled(m_picture->size(), Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation));
}

bool CAddCameraWizardDialog::ShowsPicture() const {
    // True once a frame has been drawn; the text-only states clear the pixmap.
    return !m_picture->pixmap().isNull();
}

QRadioButton* CAddCameraWizardDialog::ViewTypeButton(int viewType) const {
    return qobject_cast<QRadioButton*>(m_viewTypes->button(viewType));
}

QString CAddCameraWizardDialog::SummaryText(int row) const {
    // Rows outside the summary give an empty string.
    return row >= 0 && row < static_cast<int>(m_summary.size()) ? m_summary[row]->text()
                                                                : QString();
}

void CAddCameraWizardDialog::Finish() {
    const int device = m_wizard.ChosenRow();
    const CCaptureSource* source = m_dlg.Devices().Source(device);
    // Whether the chosen device's source is already open is read before the table changes; for a
    // network camera it is always false.
    const bool sourceOpen =
        !m_wizard.IsNetworkCamera() && source != nullptr && source->IsOpened() != 0;
    int added = -1;
    // The wizard adds its record inside the controller's table change; added starts at -1 and
    // takes the wizard's result, the new camera's index.
    m_dlg.ChangeCameraTable([this, sourceOpen, &added](CSysData& sysData) {
        added = m_wizard.Finish(sysData, sourceOpen);
    });
    m_added = added;
    // The new camera becomes the current one when a slot shows it.
    if (added >= 0 && added < kSlotCount) {
        m_dlg.Loop().Post(kMsgSetCurrentSlot, 0, added);
    }
    // CloseWizard comes first, so the preview is released and late network answers are ignored
    // before the dialog closes.
    CloseWizard();
    accept();
}

void CAddCameraWizardDialog::reject() {
    // Once closed, reject closes without asking again.
    if (m_closed) {
        QDialog::reject();
        return;
    }
    // Escape and the Cancel button both come here; answering no keeps the wizard open and its
    // preview running.
    if (!m_dlg.Notifier().Ask(kMessageBoxTitle, CAddCameraWizard::CancelQuestion(), false)) {
        return;
    }
    CloseWizard();
    QDialog::reject();
}

void CAddCameraWizardDialog::CloseWizard() {
    StopPreview();
    // m_closed makes reject skip its question and ShowNetworkPreview drop answers.
    m_closed = true;
}
