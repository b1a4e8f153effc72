/*
 * Draws one slot's live picture with its caption, or a line saying why there is none, and keeps a
 * bar of buttons and four state marks in step with the controller. Refresh drives it: it works out
 * the no-picture text and calls DrawFrame only when that text is empty. It then reads recording,
 * alert, monitoring and motion state into m_marks, which feed the mark row and UpdateButtons, and
 * ends with UpdateViewTypes. Button toggles only post start and stop messages; UpdateButtons then
 * sets each button's checked state from the controller with signals blocked, so nothing is posted
 * twice. The picture and m_sequence are cleared on slot change, resize and view-type change, so
 * the next DrawFrame draws the current frame again instead of skipping it as already seen.
 */
#include "ui/CameraView.h"

#include "app/CameraSettingsCheck.h"
#include "app/MainDlg.h"
#include "app/Messages.h"
#include "capture/StreamFailure.h"
#include "config/ViewType.h"
#include "media/Overlay.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/ViewCaption.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// The bar sits at the bottom and the picture area ends above it: a 200-pixel-tall view gets a
// picture area 200 - 24 - 2 = 174 pixels high.
constexpr int kBarHeight = 24;
// The selection border's width; pictures sit inside it, so it never cuts
// through a caption.
constexpr int kBorder = 2;
// How long Flash's white overlay stays before its single-shot timer clears it.
constexpr int kFlashMs = 250;
const QColor kGround(0x12, 0x12, 0x12);
const QColor kCurrentBorder(0x3d, 0x8e, 0xd8);

// True when any of the four recording kinds runs for the slot; this lights the recording mark,
// while the record button follows the Video kind alone.
bool Recording(const CMainDlg& dlg, int slot) {
    for (EVideoKind kind :
         {EVideoKind::Video, EVideoKind::Period, EVideoKind::Scheduler, EVideoKind::Motion}) {
        if (dlg.Recording().IsRunning(kind, slot)) {
            return true;
        }
    }
    return false;
}

// The view-type buttons, in the order they sit, with the design's tool tips.
struct SViewTypeButton {
    int viewType;
    EIcon icon;
    const char* tip;
    const char* shortText; // shown when the icon theme lacks the icon
};
// The index in this table is the index into m_viewTypeButtons, which ViewTypeButton, SetSlot and
// UpdateViewTypes all rely on, so the header's array of 6 must match the number of entries here.
constexpr SViewTypeButton kViewTypeButtons[] = {
    {kViewNormal, EIcon::ViewNormal, "Display the normal preview", "N"},
    {kViewTopDown, EIcon::ViewTopDown, "Display the upside down preview", "U"},
    {kViewMirror, EIcon::ViewMirror, "Display the mirror preview(leftside right)", "M"},
    {kViewIndoor, EIcon::ViewIndoor, "Display the indoor motion detection view", "I"},
    {kViewOutdoor, EIcon::ViewOutdoor, "Display the outdoor motion detection view", "O"},
    {kViewBirdview, EIcon::ViewBirdview, "Display the birdview motion detection view", "B"},
};
// With six 20-pixel buttons, 2-pixel spacing and 2-pixel margins the plate is about 6*20 + 5*2 +
// 2*2 = 134 pixels wide.
constexpr int kViewTypeSide = 20;
constexpr int kViewTypeGap = 2;

// The icons of the motion views take the colour those views paint in.
QColor ViewTypeTint(int viewType) {
    // Only the indoor and outdoor types get their own colour; every other type gets the same light
    // grey.
    if (viewType == kViewIndoor) {
        return QColor(0x57, 0xe3, 0x89);
    }
    if (viewType == kViewOutdoor) {
        return QColor(0xf6, 0x61, 0x51);
    }
    return QColor(0xd8, 0xd8, 0xd8);
}

// The translucent plate the view-type buttons sit on, readable over any
// picture.
class CViewTypePlate : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the plate's whole rectangle at alpha 200 of 255, so the picture shows faintly through
    // it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x1c, 0x1c, 0x1c, 200));
        painter.drawRoundedRect(rect(), 4, 4);
    }
};

} // namespace

// One state mark: a small lit dot with its own tool tip and name, so each
// can be pointed at and read out.
class CStateMark : public QWidget {
public:
    // The widget is 2 pixels larger than the dot, so the 1-pixel pen drawn around the circle at
    // (1,1) is not clipped.
    static constexpr int kDiameter = 9;

    CStateMark(QWidget* parent, QString name, QColor colour)
        : QWidget(parent), m_name(std::move(name)), m_colour(colour) {
        setFixedSize(kDiameter + 2, kDiameter + 2);
        Describe();
    }
    // Refresh calls this on every tick, so the tool tip, accessible text and repaint change only
    // when the state actually flips.
    void Set(bool lit) {
        if (lit != m_lit) {
            m_lit = lit;
            Describe();
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_lit ? m_colour.lighter(130) : QColor(0x60, 0x60, 0x60), 1));
        painter.setBrush(m_lit ? m_colour : QColor(0x30, 0x30, 0x30));
        painter.drawEllipse(QRect(1, 1, kDiameter, kDiameter));
    }

private:
    // A dim mark's tool tip gets " (off)" added, and its accessible description says "On" or
    // "Off", so the state can be read without the colour.
    void Describe() {
        setToolTip(m_name + (m_lit ? "" : " (off)"));
        setAccessibleName(m_name);
        setAccessibleDescription(m_lit ? "On" : "Off");
    }

    QString m_name;
    QColor m_colour;
    bool m_lit = false;
};

// The four state marks, in one place and order in every mode: recording
// (red), alert services armed, monitoring on, motion just seen. Dim when off.
class CStateMarks : public QWidget {
public:
    static constexpr int kGap = 2;

    explicit CStateMarks(QWidget* parent) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(kGap);
        m_marks = {new CStateMark(this, "Recording", QColor(0xe0, 0x1b, 0x24)),
                   new CStateMark(this, "Alert services armed", QColor(0xf6, 0xd3, 0x2d)),
                   new CStateMark(this, "Remote monitoring on", QColor(0x33, 0xd1, 0x7a)),
                   new CStateMark(this, "Motion detected", QColor(0x62, 0xa0, 0xea))};
        for (CStateMark* mark : m_marks) {
            layout->addWidget(mark);
        }
        setAccessibleName("State marks");
    }
    // The indexes follow the order in which the constructor created the marks; changing one order
    // without the other swaps the meanings of the dots.
    void Set(const CCameraView::SMarks& marks) {
        m_marks[0]->Set(marks.recording);
        m_marks[1]->Set(marks.alerts);
        m_marks[2]->Set(marks.monitoring);
        m_marks[3]->Set(marks.motion);
    }
    const std::array<CStateMark*, 4>& Marks() const { return m_marks; }

private:
    std::array<CStateMark*, 4> m_marks{};
};

// The checks run in order and the first match wins: no record gives "No camera", m_enabled other
// than 1 gives "Disabled", not found or no device gives "Not Found". A lost camera shows
// "Reconnecting…", with any known failure reason on its own line above it. No current frame gives
// "Not Found", a frame with sequence 0 gives "Connecting…" or the reason alone, and otherwise the
// text is empty and the picture is drawn.
QString CCameraView::NoPictureText(const CMainDlg& dlg, int slot) {
    const int camera = dlg.SlotCameras().CameraAt(slot);
    const CCameraData* found = dlg.SysData().FindCamera(camera);
    if (found == nullptr) {
        return "No camera";
    }
    const CCameraData& data = *found;
    if (data.m_enabled != 1) {
        return "Disabled";
    }
    const int device = dlg.Cameras().DeviceForCamera(camera);
    if (data.IsNotFound() || device < 0) {
        return "Not Found";
    }
    // The reason of the source's last failed try, where it knows one.
    const QString reason = StreamFailureLabel(dlg.Devices().Failure(device));
    if (dlg.Cameras().IsCameraLost(camera)) {
        return reason.isEmpty() ? QString("Reconnecting\u2026") : reason + "\nReconnecting\u2026";
    }
    const CFrameBuffer* frame = dlg.Devices().FindCurrentFrame(device);
    if (frame == nullptr) {
        return "Not Found";
    }
    if (frame->Sequence() == 0) {
        return reason.isEmpty() ? QString("Connecting\u2026") : reason;
    }
    return {};
}

// The opaque attribute matches paintEvent: its ground fill reaches 2 pixels down into the bar,
// which fills its own background, so Qt need not erase first.
CCameraView::CCameraView(CMainDlg& dlg, QWidget* parent) : QWidget(parent), m_dlg(dlg) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    m_bar = new QWidget(this);
    auto* layout = new QHBoxLayout(m_bar);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    // m_bar must exist before MakeButton is called, because every button is created as its child;
    // only the snapshot button is not checkable.
    m_snapshot = MakeButton(VigiloIcon(EIcon::Snapshot), "Take a snapshot", false);
    m_record = MakeButton(VigiloIcon(EIcon::Record), "Start recording video", true);
    m_alert = MakeButton(VigiloIcon(EIcon::Alert), "Start the alert services", true);
    m_monitor = MakeButton(VigiloIcon(EIcon::Monitor), "Start remote video monitoring", true);
    for (QToolButton* button : {m_snapshot, m_record, m_alert, m_monitor}) {
        layout->addWidget(button);
    }
    layout->addSpacing(4);
    m_markWidget = new CStateMarks(m_bar);
    layout->addWidget(m_markWidget);
    layout->addStretch(1);
    m_bar->setAutoFillBackground(true);
    QPalette palette = m_bar->palette();
    palette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    m_bar->setPalette(palette);

    CEventLoop& loop = m_dlg.Loop();
    // When the top-level window is a CMainWindow, it takes the snapshot and shows the result; a
    // view outside one goes straight to the controller.
    connect(m_snapshot, &QToolButton::clicked, this, [this] {
        // The window shows what came of it; a view on its own only takes it.
        if (auto* main = dynamic_cast<CMainWindow*>(window())) {
            main->TakeSnapshot(m_slot);
        } else {
            m_dlg.SnapshotButton(m_slot);
        }
    });
    // On toggled, not clicked: the accessible "Toggle" action only toggles,
    // and it must do what a click does. The view's own setChecked() calls
    // block the signal.
    connect(m_record, &QToolButton::toggled, this, [this, &loop](bool on) {
        // The slot goes in the message's last argument; the button's checked state is left for
        // UpdateButtons to set back from the controller.
        loop.Post(on ? kMsgStartManualRecording : kMsgStopManualRecording, 0, m_slot);
    });
    connect(m_alert, &QToolButton::toggled, this, [this, &loop](bool on) {
        loop.Post(on ? kMsgStartAlertServices : kMsgStopAlertServices, 0, m_slot);
    });
    connect(m_monitor, &QToolButton::toggled, this, [this, &loop](bool on) {
        loop.Post(on ? kMsgStartMonitoring : kMsgStopMonitoring, 0, m_slot);
    });

    // A child of the view, laid over the picture's corner and hidden until UpdateViewTypes shows
    // it.
    m_viewTypes = new CViewTypePlate(this);
    m_viewTypes->setAccessibleName("View type");
    auto* typeLayout = new QHBoxLayout(m_viewTypes);
    typeLayout->setContentsMargins(kViewTypeGap, kViewTypeGap, kViewTypeGap, kViewTypeGap);
    typeLayout->setSpacing(kViewTypeGap);
    for (size_t i = 0; i < std::size(kViewTypeButtons); ++i) {
        const SViewTypeButton& entry = kViewTypeButtons[i];
        auto* button = new QToolButton(m_viewTypes);
        const QIcon icon = VigiloIcon(entry.icon, ViewTypeTint(entry.viewType));
        // A null icon means the theme lacks it; the button then shows the entry's one-letter text
        // instead.
        if (icon.isNull()) {
            button->setText(entry.shortText);
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        } else {
            button->setIcon(icon);
            button->setIconSize(QSize(14, 14));
        }
        button->setFixedSize(kViewTypeSide, kViewTypeSide);
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setToolTip(entry.tip);
        button->setAccessibleName(entry.tip);
        button->setFocusPolicy(Qt::StrongFocus);
        typeLayout->addWidget(button);
        m_viewTypeButtons[i] = button;
        const int viewType = entry.viewType;
        // Toggled either way (a click, or the accessible "Toggle"), the
        // button sets the type; the buttons then follow the stored record.
        connect(button, &QToolButton::toggled, this, [this, viewType] {
            SetViewType(viewType);
            UpdateViewTypes();
        });
    }
    // Sizes the plate from its buttons once, so PlaceViewTypes and the fit test in UpdateViewTypes
    // have a real size hint.
    m_viewTypes->adjustSize();
    m_viewTypes->hide();
    // The buttons come with the keyboard focus as with the pointer, so that
    // tabbing through a view reaches them.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateViewTypes(); });
}

// A linear search of the table; a type not listed gives nullptr.
QToolButton* CCameraView::ViewTypeButton(int viewType) const {
    for (size_t i = 0; i < std::size(kViewTypeButtons); ++i) {
        if (kViewTypeButtons[i].viewType == viewType) {
            return m_viewTypeButtons[i];
        }
    }
    return nullptr;
}

// A type equal to the stored one returns true without touching the controller. Otherwise a copy of
// the record with the new type goes to ApplyCameraSettings, whose non-empty problem text is shown
// to the user and returns false. Clearing m_sequence makes DrawFrame's "same frame" test fail, so
// the current buffer is drawn again in the new type.
bool CCameraView::SetViewType(int viewType) {
    const int camera = m_dlg.SlotCameras().CameraAt(m_slot);
    const CCameraData* found = m_dlg.SysData().FindCamera(camera);
    if (found == nullptr) {
        return false;
    }
    if (found->m_viewType == viewType) {
        return true;
    }
    CCameraData edited = *found;
    edited.m_viewType = viewType;
    const std::string problems = m_dlg.ApplyCameraSettings(camera, edited);
    if (!problems.empty()) {
        m_dlg.Notifier().Show(kCameraSettingsCheckTitle, problems,
                              CUserNotifier::EIcon::Information);
        return false;
    }
    // Drawn in the new type now, not at the camera's next frame.
    m_sequence = 0;
    Refresh(true);
    return true;
}

// m_hovered is one of the two conditions, with keyboard focus, that keep the plate shown.
void CCameraView::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    UpdateViewTypes();
    QWidget::enterEvent(event);
}

void CCameraView::leaveEvent(QEvent* event) {
    m_hovered = false;
    UpdateViewTypes();
    QWidget::leaveEvent(event);
}

// Aligns the plate kViewTypeGap inside the picture's top right. For a 320-wide view the area spans
// x 2 to 317, so a 134-wide plate lands at 317 + 1 - 134 - 2 = 182.
void CCameraView::PlaceViewTypes() {
    const QRect area = PictureArea();
    const QSize size = m_viewTypes->sizeHint();
    m_viewTypes->setGeometry(area.right() + 1 - size.width() - kViewTypeGap,
                             area.top() + kViewTypeGap, size.width(), size.height());
}

// First makes the checked button match the stored type, with signals blocked so the toggled
// handler does not run. For an empty or unassigned slot, current is -1 and every button ends up
// unchecked. It then decides whether the plate is shown.
void CCameraView::UpdateViewTypes() {
    const int camera = m_dlg.SlotCameras().CameraAt(m_slot);
    const CCameraData* found = m_slot >= 0 ? m_dlg.SysData().FindCamera(camera) : nullptr;
    const int current = found != nullptr ? found->m_viewType : -1;
    for (size_t i = 0; i < std::size(kViewTypeButtons); ++i) {
        const bool on = kViewTypeButtons[i].viewType == current;
        if (m_viewTypeButtons[i]->isChecked() != on) {
            const QSignalBlocker quiet(m_viewTypeButtons[i]);
            m_viewTypeButtons[i]->setChecked(on);
        }
    }
    QWidget* focus = QApplication::focusWidget();
    const bool focusHere = focus != nullptr && isAncestorOf(focus);
    // The plate is not wider than the picture, or it would cover the marks.
    const bool fits = m_viewTypes->sizeHint().width() + 2 * kViewTypeGap <= PictureArea().width();
    const bool shown = found != nullptr && fits && (m_hovered || focusHere);
    // The plate is placed and raised only when it becomes visible; while it stays shown,
    // resizeEvent keeps it placed.
    if (shown != m_viewTypes->isVisible()) {
        if (shown) {
            PlaceViewTypes();
            m_viewTypes->raise();
        }
        m_viewTypes->setVisible(shown);
    }
}

QToolButton* CCameraView::MakeButton(const QIcon& icon, const QString& name, bool checkable) {
    auto* button = new QToolButton(m_bar);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(22, 22);
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// Setting the same slot does nothing. Slot numbers are 0-based but the accessible names are
// 1-based, so slot 0 is read as "Camera 1".
void CCameraView::SetSlot(int slot) {
    if (slot == m_slot) {
        return;
    }
    m_slot = slot;
    m_sequence = 0;
    m_picture.Reset();
    const QString number = QString::number(slot + 1);
    m_snapshot->setAccessibleName("Take a snapshot of camera " + number);
    m_record->setAccessibleName("Record video of camera " + number);
    m_alert->setAccessibleName("Alert services of camera " + number);
    m_monitor->setAccessibleName("Remote video monitoring of camera " + number);
    for (size_t i = 0; i < std::size(kViewTypeButtons); ++i) {
        m_viewTypeButtons[i]->setAccessibleName(QString(kViewTypeButtons[i].tip) + " of camera " +
                                                number);
    }
    setAccessibleName("Camera " + number);
    m_bar->setAccessibleName("Buttons of camera " + number);
    m_viewTypes->setAccessibleName("View type of camera " + number);
    Refresh(true);
}

// Worked out by arithmetic, not from the laid-out geometry, because UpdateButtons hides the
// buttons of an empty slot. All four buttons are taken to be as wide as the snapshot button, and
// the 4 is the spacer added after them. With 22-pixel buttons, spacing 2, margins 2 and a 50-pixel
// mark row, this gives 2 + 96 + 4 + 50 + 2 = 154.
int CCameraView::BarUsedWidth() const {
    // As when the slot has a camera, whether or not it has one now: what is
    // placed beside the bar must not cover the buttons once one comes.
    const QBoxLayout* layout = static_cast<const QBoxLayout*>(m_bar->layout());
    const QMargins margins = layout->contentsMargins();
    const int buttons = 4 * m_snapshot->width() + 4 * layout->spacing();
    return margins.left() + buttons + 4 + m_markWidget->sizeHint().width() + margins.right();
}

std::vector<QWidget*> CCameraView::MarkWidgets() const {
    const auto& marks = m_markWidget->Marks();
    return {marks.begin(), marks.end()};
}

// The current view gets the blue frame in paintEvent; the repaint happens only when the flag
// changes.
void CCameraView::SetCurrent(bool current) {
    if (current != m_current) {
        m_current = current;
        update();
    }
}

// The rectangle is inset by kBorder at the top and sides and ends at the top of the bar. It is
// clamped at zero, so a very small view gets an empty area, which DrawFrame refuses to draw into.
QRect CCameraView::PictureArea() const {
    return QRect(kBorder, kBorder, std::max(0, width() - 2 * kBorder),
                 std::max(0, height() - kBarHeight - kBorder));
}

// The timer has this view as its context, so it is dropped if the view is destroyed before it
// fires.
void CCameraView::Flash() {
    m_flash = true;
    update();
    QTimer::singleShot(kFlashMs, this, [this] {
        m_flash = false;
        update();
    });
}

// Only the image is cleared and the sequence zeroed, so the forced Refresh scales the current
// frame to the new size rather than waiting for the camera's next one.
void CCameraView::resizeEvent(QResizeEvent*) {
    m_bar->setGeometry(0, height() - kBarHeight, width(), kBarHeight);
    PlaceViewTypes();
    m_picture.Picture() = QImage();
    m_sequence = 0;
    Refresh(true);
}

// The click only posts the request; the view's own current flag changes when SetCurrent is called.
void CCameraView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_slot >= 0) {
        m_dlg.Loop().Post(kMsgSetCurrentSlot, 0, m_slot);
    }
    QWidget::mousePressEvent(event);
}

// Returns true only when a new picture was drawn. It returns early when there is no frame buffer
// or no area, or when the buffer's sequence matches the one last drawn and a picture exists. Take
// scales to the area in device pixels: at ratio 2, a 316x174 area asks for 632x348.
bool CCameraView::DrawFrame() {
    const int camera = m_dlg.SlotCameras().CameraAt(m_slot);
    const int device = m_dlg.Cameras().DeviceForCamera(camera);
    const CFrameBuffer* buffer = m_dlg.Devices().FindCurrentFrame(device);
    const QRect area = PictureArea();
    if (buffer == nullptr || area.isEmpty()) {
        return false;
    }
    if (camera != m_pictureCamera) {
        // Another camera's previous picture is nothing to compare with.
        m_picture.Reset();
        m_pictureCamera = camera;
    }
    if (buffer->Sequence() == m_sequence && !m_picture.Picture().isNull()) {
        return false;
    }
    const CCameraData& data = m_dlg.SysData().GetCamera(camera);
    if (IsMotionView(data.m_viewType)) {
        // The motion views show the camera's detection mask as the detector uses it.
        m_picture.SetMask(m_dlg.MotionMasks().Mask(data));
    }
    const qreal ratio = devicePixelRatioF();
    SFrameSize frameSize;
    buffer->Read([&](const uint8_t* frame, SFrameSize size) {
        frameSize = size;
        m_picture.Take(frame, size, data.m_viewType, area.size() * ratio);
    });
    // A motion view works on its copy after the buffer is let go, so the
    // display refresh never waits for it.
    m_picture.Finish();
    m_sequence = buffer->Sequence();
    QImage& picture = m_picture.Picture();
    if (picture.isNull()) {
        return false;
    }
    // The ratio is set to 1 so the overlay is drawn in raw pixels, and restored afterwards so
    // paintEvent's device-independent size equals the picture area.
    picture.setDevicePixelRatio(1.0);
    // The caption scales with the picture, as it is on the frame, down to
    // a size that stays readable; it stays on one line within the view.
    CCameraData caption = data;
    // The scale is the picture's logical width over the frame's width. A 1280-wide frame shown 316
    // logical pixels wide gives about 0.247, so font 24 becomes 5.9, is raised to 9, and at ratio
    // 2 becomes 18 pixels.
    if (frameSize.width > 0 && caption.m_fontSize > 0) {
        const double scale = static_cast<double>(picture.width()) / ratio / frameSize.width;
        caption.m_fontSize =
            static_cast<int>(std::max(9.0, caption.m_fontSize * scale) * ratio + 0.5);
    }
    const std::tm now = m_dlg.Clock().LocalTime();
    DrawOverlay(FitCaption(caption, now, picture.width()), picture, SFrameSize{0, 0}, now);
    picture.setDevicePixelRatio(ratio);
    return true;
}

// Does nothing for an unassigned slot. changed collects the reasons to repaint: force, a new
// no-picture text, or a newly drawn frame.
void CCameraView::Refresh(bool force) {
    if (m_slot < 0) {
        return;
    }
    bool changed = force;
    const QString noPicture = NoPictureText(m_dlg, m_slot);
    if (noPicture != m_noPicture) {
        m_noPicture = noPicture;
        changed = true;
    }
    if (m_noPicture.isEmpty()) {
        // DrawFrame is written first so it still runs when changed is already true; the other
        // order would short-circuit it.
        changed = DrawFrame() || changed;
    } else if (!m_picture.Picture().isNull()) {
        // Never a frozen last frame: the picture goes with the camera.
        m_picture.Reset();
        m_sequence = 0;
    }
    SMarks marks;
    marks.recording = Recording(m_dlg, m_slot);
    marks.alerts = m_dlg.Alerts().IsOn(m_slot);
    marks.monitoring = m_dlg.Monitoring().IsMonitored(m_slot);
    // The motion mark stays lit while the controller still counts seconds on the slot's motion
    // status icon.
    marks.motion = m_dlg.View().StatusIconSeconds(m_slot, CViewState::kStatusIconMotion) > 0;
    m_marks = marks;
    m_markWidget->Set(marks);
    // UpdateButtons reads m_marks for the alert and monitor buttons, so it must run after m_marks
    // is set just above.
    UpdateButtons();
    UpdateViewTypes();
    if (changed) {
        update();
    }
}

// Checked states are set on every call. Tool tips and the record icon change only when
// m_toggleShown shows a different state; its initial -1 forces the first setting.
void CCameraView::UpdateButtons() {
    // An empty slot has nothing to work on: no buttons, no marks.
    const bool occupied = m_dlg.SlotCameras().IsOccupied(m_slot);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_snapshot, m_record, m_alert, m_monitor, m_markWidget}) {
        widget->setVisible(occupied);
    }
    // The record button follows manual Video recording only, while the recording mark lights for
    // any recording kind.
    const bool recording = m_dlg.Recording().IsRunning(EVideoKind::Video, m_slot);
    struct SToggle {
        QToolButton* button;
        bool on;
        const char* offTip;
        const char* onTip;
    };
    const SToggle toggles[] = {
        {m_record, recording, "Start recording video", "Stop recording video"},
        {m_alert, m_marks.alerts, "Start the alert services", "Stop the alert services"},
        {m_monitor, m_marks.monitoring, "Start remote video monitoring",
         "Stop remote video monitoring"},
    };
    for (size_t i = 0; i < std::size(toggles); ++i) {
        const SToggle& toggle = toggles[i];
        // A click checks the button before the controller has acted; the
        // button follows the controller's state, not the click.
        if (toggle.button->isChecked() != toggle.on) {
            const QSignalBlocker quiet(toggle.button);
            toggle.button->setChecked(toggle.on);
        }
        if (m_toggleShown[i] != static_cast<int>(toggle.on)) {
            m_toggleShown[i] = toggle.on;
            toggle.button->setToolTip(toggle.on ? toggle.onTip : toggle.offTip);
            if (toggle.button == m_record) {
                m_record->setIcon(VigiloIcon(recording ? EIcon::Stop : EIcon::Record));
            }
        }
    }
}

// The picture is drawn at its logical size, centred in the area, and only while there is no
// no-picture text. Otherwise the text size is a tenth of the area's height, kept between 11 and
// 22: a 174-high area gives 17. The flash goes over the picture, and the current frame is drawn
// last so it sits on top.
void CCameraView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = PictureArea();
    painter.fillRect(QRect(0, 0, width(), area.bottom() + 1 + kBorder), kGround);
    const QImage& picture = m_picture.Picture();
    if (!picture.isNull() && m_noPicture.isEmpty()) {
        const QSize shown = picture.deviceIndependentSize().toSize();
        QRect target(QPoint(0, 0), shown);
        target.moveCenter(area.center());
        painter.drawImage(target, picture);
    } else {
        painter.setPen(QColor(0xb0, 0xb0, 0xb0));
        QFont font = painter.font();
        font.setPixelSize(std::clamp(area.height() / 10, 11, 22));
        painter.setFont(font);
        painter.drawText(area.adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextWordWrap,
                         m_noPicture);
    }
    if (m_flash) {
        // A snapshot was taken of this view.
        painter.fillRect(area, QColor(255, 255, 255, 150));
    }
    if (m_current) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(kCurrentBorder, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}
