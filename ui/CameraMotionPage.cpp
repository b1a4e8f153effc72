/*
 * Builds the motion-detection page: a sensitivity choice, a live preview that is also the mask
 * editor, the measured motion ratio, a light-switch guard, each alert's delay and the alerts
 * motion fires. Load copies a record into the widgets and notes where the pictures come from. Save
 * writes back only the sensitivity, delays and alert flags; the mask and guard go to the main
 * dialog in Applied. The preview runs from showEvent until hideEvent, Leave or destruction:
 * StartPreview opens or reuses the device, and a timer at the record's detect interval calls
 * PreviewTick, which feeds each new frame to the motion model and draws it.
 */
#include "ui/CameraMotionPage.h"
#include "ui/FieldLabel.h"

#include "app/MainDlg.h"
#include "base/AppName.h"
#include "config/CameraData.h"
#include "config/ViewType.h"
#include "ui/MaskEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Pairs a label with a pointer to the record's field, so Load and Save walk one table for all
// seven delays.
struct SDelayField {
    const char* label;
    int32_t CCameraData::*field;
};

// The alert kinds' delays in the order the alert type page lists the kinds.
constexpr std::array<SDelayField, 7> kDelayFields = {{
    {"&Video recording:", &CCameraData::m_delayVideo},
    {"S&napshot:", &CCameraData::m_delaySnapshot},
    {"&Sound:", &CCameraData::m_delaySound},
    {"&Run program:", &CCameraData::m_delayRunExe},
    {"&E-mail:", &CCameraData::m_delayEmail},
    {"&FTP upload:", &CCameraData::m_delayFtp},
    {"Open &URL:", &CCameraData::m_delayUrl},
}};

// The table index is also the index into m_motionAlerts. The grid puts four per row, so index 5
// lands at row 1, column 1.
struct SMotionAlertField {
    const char* label;
    int32_t CCameraData::*field;
};

// The alerts motion fires, each with its box on the page.
constexpr std::array<SMotionAlertField, 8> kMotionAlertFields = {{
    {"Sound Alert", &CCameraData::m_motionSound},
    {"Snapshot Alert", &CCameraData::m_motionSnapshot},
    {"Video Alert", &CCameraData::m_motionVideo},
    {"Email Alert", &CCameraData::m_motionEmail},
    {"FTP Alert", &CCameraData::m_motionFtp},
    {"URL Alert", &CCameraData::m_motionUrl},
    {"Run EXE Alert", &CCameraData::m_motionRunExe},
    {"Client Alert", &CCameraData::m_motionClient},
}};

// Selects `value` in a combo of numbers; a value that is not offered (a file
// written by hand) is added in its place so that it is not lost on "OK".
void SelectNumber(QComboBox* combo, int value) {
    // Items carry their number as data, so the lookup matches the value and not the shown text.
    int index = combo->findData(value);
    if (index < 0) {
        index = 0;
        // Finds the first larger item so an ascending list stays ascending. A value of 45 goes in
        // before 50, at index 13. A value above 1200 goes at the end.
        while (index < combo->count() && combo->itemData(index).toInt() < value) {
            ++index;
        }
        combo->insertItem(index, QString::number(value), value);
    }
    combo->setCurrentIndex(index);
}

} // namespace

// Built once and shared by every delay combo; Save reads back these item values, not the combo
// indexes.
const std::array<int, 22>& CCameraMotionPage::DelayChoices() {
    static const std::array<int, 22> kChoices = {
        1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60, 120, 180, 240, 300, 600, 900, 1200};
    return kChoices;
}

// `camera` is kept for PreviewDevice; -1 makes it use the record's capture index instead of the
// table.
CCameraMotionPage::CCameraMotionPage(CMainDlg& dlg, int camera, QWidget* parent)
    : QWidget(parent), m_dlg(dlg), m_camera(camera) {
    setObjectName("motionPage");
    // The picture and its ratio on the left, the alerts' delays beside it,
    // so that the page fits a small screen.
    auto* page = new QVBoxLayout(this);
    auto* layout = new QHBoxLayout;
    page->addLayout(layout);
    auto* left = new QVBoxLayout;
    auto* top = new QFormLayout;
    m_sensitivity = new QComboBox(this);
    m_sensitivity->setObjectName("sensitivity");
    // Fifty items, where index 0 means 1%. The record stores the index, and PreviewTick passes
    // index + 1 to the model.
    for (int percent = 1; percent <= 50; ++percent) {
        m_sensitivity->addItem(QString("%1%").arg(percent));
    }
    m_sensitivity->setToolTip("Motion is reported when at least this share of the picture changed");
    top->addRow(FieldLabel("&Sensitivity:", m_sensitivity), m_sensitivity);
    left->addLayout(top);

    auto* previewBox = new QGroupBox("Preview", this);
    auto* previewLayout = new QVBoxLayout(previewBox);
    m_maskEditor = new CMaskEditor(previewBox);
    // Each edit of the mask reaches the motion model at once, through MaskChanged.
    m_maskEditor->m_changed = [this] { MaskChanged(); };
    // The mask editor is the QLabel the picture is drawn into, so the mask tools work over the
    // live frame.
    m_preview = m_maskEditor;
    m_preview->setObjectName("preview");
    m_preview->setAccessibleName("Motion preview");
    // PreviewTick scales every frame to this fixed size.
    m_preview->setFixedSize(320, 240);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setStyleSheet("background: #121212; color: #b0b0b0;");
    previewLayout->addWidget(m_preview, 0, Qt::AlignHCenter);
    auto* ratioRow = new QFormLayout;
    m_ratio = new QLineEdit(previewBox);
    m_ratio->setObjectName("motionRatio");
    m_ratio->setReadOnly(true);
    m_ratio->setMaximumWidth(120);
    ratioRow->addRow(FieldLabel("Motion &Ratio:", m_ratio), m_ratio);
    previewLayout->addLayout(ratioRow);

    // The mask's tools, under the picture they draw on.
    auto* maskRow = new QHBoxLayout;
    auto* brush = new QCheckBox("&Brush", previewBox);
    brush->setObjectName("maskBrush");
    brush->setAccessibleName("Paint the mask with a brush");
    brush->setToolTip("Paint ignored regions instead of dragging rectangles");
    connect(brush, &QCheckBox::toggled, this, [this](bool on) { m_maskEditor->SetBrush(on); });
    auto* clear = new QPushButton("C&lear", previewBox);
    clear->setObjectName("maskClear");
    clear->setAccessibleName("Clear the mask");
    clear->setToolTip("Examine the whole picture again");
    connect(clear, &QPushButton::clicked, this, [this] { m_maskEditor->Clear(); });
    auto* invert = new QPushButton("&Invert", previewBox);
    invert->setObjectName("maskInvert");
    invert->setAccessibleName("Invert the mask");
    invert->setToolTip("Ignore what is examined and examine what is ignored");
    connect(invert, &QPushButton::clicked, this, [this] { m_maskEditor->Invert(); });
    maskRow->addWidget(brush);
    maskRow->addStretch(1);
    maskRow->addWidget(clear);
    maskRow->addWidget(invert);
    previewLayout->addLayout(maskRow);

    m_lightSwitch = new QSpinBox(previewBox);
    m_lightSwitch->setObjectName("lightSwitch");
    m_lightSwitch->setRange(0, 100);
    m_lightSwitch->setSuffix("%");
    // A value of 0 shows as "Off" instead of "0%".
    m_lightSwitch->setSpecialValueText("Off");
    m_lightSwitch->setToolTip("When more than this share of the examined picture changes at once, "
                              "it is taken as the light switched, not as motion");
    // Added to the ratio's form, so the guard sits beside the ratio, above the mask tools.
    ratioRow->addRow(FieldLabel("Light-switch &guard:", m_lightSwitch), m_lightSwitch);
    left->addWidget(previewBox);
    left->addStretch(1);
    layout->addLayout(left);

    m_fireByMotion = new QGroupBox(
        "Enable to fire the following checked alerts when the motion is detected.", this);
    m_fireByMotion->setObjectName("fireByMotion");
    m_fireByMotion->setCheckable(true);
    m_fireByMotion->setAccessibleName(m_fireByMotion->title());
    auto* alertGrid = new QGridLayout(m_fireByMotion);
    for (size_t i = 0; i < kMotionAlertFields.size(); ++i) {
        auto* box = new QCheckBox(kMotionAlertFields[i].label, m_fireByMotion);
        box->setAccessibleName(QString("Motion fires the ") + kMotionAlertFields[i].label);
        m_motionAlerts[i] = box;
        alertGrid->addWidget(box, static_cast<int>(i / 4), static_cast<int>(i % 4));
    }

    auto* delayBox = new QGroupBox("Different alert, different delay", this);
    delayBox->setToolTip("How long an alert waits after it fired before it may fire again");
    auto* delayGrid = new QFormLayout(delayBox);
    for (size_t i = 0; i < kDelayFields.size(); ++i) {
        auto* combo = new QComboBox(delayBox);
        combo->setObjectName(QString("delay%1").arg(i));
        // Each combo gets the same ascending list. SelectNumber later inserts a value that is not
        // offered.
        for (int seconds : DelayChoices()) {
            combo->addItem(QString::number(seconds), seconds);
        }
        m_delays[i] = combo;
        delayGrid->addRow(FieldLabel(kDelayFields[i].label, combo), combo);
    }
    auto* note = new QLabel("Note:The motion detection delay for video alert should be longer "
                            "than the video clip duration of video alert.",
                            delayBox);
    note->setWordWrap(true);
    delayGrid->addRow(note);
    auto* right = new QVBoxLayout;
    right->addWidget(delayBox);
    right->addStretch(1);
    layout->addLayout(right);
    // Below both, across the page: the switch's text is long.
    page->addWidget(m_fireByMotion);

    // The interval is set when the timer starts, from m_interval.
    connect(&m_timer, &QTimer::timeout, this, [this] { PreviewTick(); });
}

// Ends a device refresh this page started, so the device is not left running after the page is
// gone.
CCameraMotionPage::~CCameraMotionPage() {
    StopPreview();
}

void CCameraMotionPage::Load(const CCameraData& camera) {
    // The combo has 50 items, so a stored value outside 0..49 is pulled to the nearest end.
    m_sensitivity->setCurrentIndex(std::clamp(camera.m_sensitivity, 0, 49));
    for (size_t i = 0; i < kDelayFields.size(); ++i) {
        SelectNumber(m_delays[i], camera.*kDelayFields[i].field);
    }
    // Only a stored 1 counts as on; any other value shows unchecked.
    m_fireByMotion->setChecked(camera.m_fireByMotion == 1);
    for (size_t i = 0; i < kMotionAlertFields.size(); ++i) {
        m_motionAlerts[i]->setChecked(camera.*kMotionAlertFields[i].field == 1);
    }
    // A disabled camera, or one whose device is missing, gets no preview.
    const bool watchable = camera.m_enabled == 1 && camera.IsAvailable();
    // A running preview is restarted only when its source may differ: a change in whether it can
    // be watched, in its kind, or in its capture index.
    const bool changed = watchable != m_watchable || camera.IsNetworkCamera() != m_network ||
                         camera.m_captureIndex != m_captureIndex;
    m_watchable = watchable;
    m_network = camera.IsNetworkCamera();
    // Only a webcam keeps a capture index; any other kind stores -1.
    m_captureIndex = camera.IsWebcam() ? camera.m_captureIndex : -1;
    m_orientation = camera.m_viewType;
    m_maskEditor->SetOrientation(IsMirrored(m_orientation), IsShownUpsideDown(m_orientation));
    // The same stored mask goes to the editor for drawing and to the motion model for measuring.
    // Without one, the editor gets an empty mask and the model gets null.
    const std::shared_ptr<const SMaskImage> mask = m_dlg.MotionMasks().Mask(camera);
    m_maskEditor->SetMask(mask ? *mask : SMaskImage{});
    m_motion.SetMask(mask);
    m_lightSwitch->setValue(m_dlg.MotionMasks().LightSwitch(camera));
    // Falls back to 100 ms when the record holds zero or a negative interval.
    m_interval = camera.m_detectInterval > 0 ? camera.m_detectInterval : 100;
    // A page that is not previewing is not started here; showEvent starts it when the page
    // appears.
    if (changed && IsPreviewing()) {
        StopPreview();
        StartPreview();
    } else if (IsPreviewing()) {
        m_timer.setInterval(m_interval);
    }
}

void CCameraMotionPage::Save(CCameraData& camera) const {
    camera.m_sensitivity = m_sensitivity->currentIndex();
    for (size_t i = 0; i < kDelayFields.size(); ++i) {
        // Reads item data, not indexes, so a value SelectNumber inserted on load is saved
        // unchanged.
        camera.*kDelayFields[i].field = m_delays[i]->currentData().toInt();
    }
    camera.m_fireByMotion = m_fireByMotion->isChecked() ? 1 : 0;
    for (size_t i = 0; i < kMotionAlertFields.size(); ++i) {
        camera.*kMotionAlertFields[i].field = m_motionAlerts[i]->isChecked() ? 1 : 0;
    }
}

void CCameraMotionPage::Applied(const CCameraData& camera) {
    // The editor's mask goes to the main dialog only when it has one; otherwise null is passed.
    // The guard percent goes along with it.
    const std::string problem = m_dlg.ApplyMotionMask(
        camera, m_maskEditor->HasMask() ? &m_maskEditor->Mask() : nullptr, m_lightSwitch->value());
    // A non-empty text means the store failed; the record itself is already applied.
    if (!problem.empty()) {
        m_dlg.Notifier().Show(kMessageBoxTitle,
                              "The detection mask could not be stored: " + problem,
                              CUserNotifier::EIcon::Warning);
    }
}

int CCameraMotionPage::LightSwitchPercent() const {
    return m_lightSwitch->value();
}

void CCameraMotionPage::MaskChanged() {
    // The ratio shown follows the mask being drawn at once, before it is stored.
    m_motion.SetMask(m_maskEditor->HasMask()
                         ? std::make_shared<const SMaskImage>(m_maskEditor->Mask())
                         : nullptr);
}

void CCameraMotionPage::Leave() {
    StopPreview();
}

void CCameraMotionPage::showEvent(QShowEvent* event) {
    // Starts after the base handling, so each return to the tab begins a fresh preview.
    QWidget::showEvent(event);
    StartPreview();
}

void CCameraMotionPage::hideEvent(QHideEvent* event) {
    // Stops before the base handling, so no tick runs on a hidden page.
    StopPreview();
    QWidget::hideEvent(event);
}

int CCameraMotionPage::PreviewDevice() const {
    // Returns -1 when there is nothing to show, and StartPreview then shows a message instead of a
    // picture.
    if (!m_watchable) {
        return -1;
    }
    if (m_camera >= 0) {
        // A camera in the table asks the main dialog for its device.
        return m_dlg.Cameras().DeviceForCamera(m_camera);
    }
    // A new camera uses its capture index, but only when it falls inside the current device count.
    return m_captureIndex >= 0 && m_captureIndex < m_dlg.Devices().Count() ? m_captureIndex : -1;
}

void CCameraMotionPage::StartPreview() {
    if (IsPreviewing()) {
        return;
    }
    // Clears the model, the last sequence, the picture and the ratio, so the first frame after a
    // start is not compared with one from before.
    m_motion.Reset();
    m_sequence = 0;
    m_picture = QImage();
    m_ratio->clear();
    m_preview->setPixmap(QPixmap());
    const int device = PreviewDevice();
    if (device < 0) {
        m_preview->setText(m_watchable ? "The camera is not open." : "No preview");
        return;
    }
    // A webcam's device is refreshed for the preview even when no view shows
    // it; a network camera's pictures come from its running source.
    if (!m_network) {
        // Only a source this preview opened is closed when it ends: the
        // add-camera wizard's own preview of the device must stay open.
        const CCaptureSource* source = m_dlg.Devices().Source(device);
        // Notes whether the device was already open before asking for the refresh.
        const bool wasOpen = source != nullptr && source->IsOpened() != 0;
        // Any result other than 1 counts as failure, and the timer is never started.
        if (m_dlg.StartDevicePreview(device) != 1) {
            m_preview->setText("Not Found");
            return;
        }
        // Remembers the device only when this preview opened it. StopPreview then ends only that
        // device and leaves an existing source open.
        m_previewDevice = wasOpen ? -1 : device;
    }
    m_preview->setText("Connecting\u2026");
    // The timer running is what IsPreviewing reports.
    m_timer.start(m_interval);
}

void CCameraMotionPage::StopPreview() {
    // Stops the timer before ending the device, so no tick reads a device that is being closed. A
    // second call does nothing.
    m_timer.stop();
    if (m_previewDevice >= 0) {
        m_dlg.EndDevicePreview(m_previewDevice);
        m_previewDevice = -1;
    }
}

void CCameraMotionPage::PreviewTick() {
    const CFrameBuffer* buffer = m_dlg.Devices().FindCurrentFrame(PreviewDevice());
    // Only a new picture is compared: the same one twice would read as no motion.
    if (buffer == nullptr || buffer->Sequence() == 0 || buffer->Sequence() == m_sequence) {
        return;
    }
    m_sequence = buffer->Sequence();
    SFrameSize size{0, 0};
    // Copies the frame out inside the callback, so later steps work on the page's own bytes.
    buffer->Read([&](const uint8_t* frame, SFrameSize frameSize) {
        size = frameSize;
        m_frame.assign(frame, frame + frameSize.Bytes());
    });
    // A zero-sized frame is skipped; the sequence is still recorded, so that frame is not read
    // again.
    if (size.width <= 0 || size.height <= 0) {
        return;
    }
    // Tells the editor the frame's size, so drawn regions map onto frame pixels.
    m_maskEditor->SetFrameSize(size.width, size.height);
    const SMotionPreviewTick tick = m_motion.Tick(m_frame.data(), size.width, size.height,
                                                  m_orientation, m_sensitivity->currentIndex() + 1);
    if (tick.measured) {
        m_ratio->setText(QString::fromStdString(tick.ratioText));
    }
    if (tick.beep) {
        // Counts each beep so BeepCount can report how many alerts the preview sounded.
        ++m_beeps;
        m_dlg.LocalAlertActions().PlaySoundAlert(-1, "");
    }
    // Wraps m_frame without copying: three bytes per pixel in BGR order, with rows of width × 3
    // bytes and no padding.
    const QImage wrapped(m_frame.data(), size.width, size.height, size.width * 3,
                         QImage::Format_BGR888);
    // Frames are stored bottom row first: shown as stored when upside down.
    m_picture = tick.upsideDown ? wrapped.copy() : wrapped.mirrored(false, true);
    // Keeps the aspect ratio: a 640×480 frame becomes 320×240, and a 640×360 frame becomes
    // 320×180.
    m_preview->setPixmap(QPixmap::fromImage(m_picture).scaled(
        m_preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QString CCameraMotionPage::RatioText() const {
    // The last ratio text, which stays empty until the model reports a measurement.
    return m_ratio->text();
}

QString CCameraMotionPage::PreviewText() const {
    // The message shown when there is no picture, such as "No preview" or "Not Found".
    return m_preview->text();
}
