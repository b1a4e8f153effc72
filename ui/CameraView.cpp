#include "ui/CameraView.h"

#include "app/MainDlg.h"
#include "app/Messages.h"
#include "config/ViewType.h"
#include "media/Overlay.h"
#include "ui/Icons.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kBarHeight = 24;
const QColor kGround(0x12, 0x12, 0x12);
const QColor kCurrentBorder(0x3d, 0x8e, 0xd8);

bool Recording(const CMainDlg& dlg, int slot) {
    for (EVideoKind kind :
         {EVideoKind::Video, EVideoKind::Period, EVideoKind::Scheduler, EVideoKind::Motion}) {
        if (dlg.Recording().IsRunning(kind, slot)) {
            return true;
        }
    }
    return false;
}

} // namespace

// The four state marks, in one place and order in every mode: recording
// (red), alert services armed, monitoring on, motion just seen. Dim when off.
class CStateMarks : public QWidget {
public:
    static constexpr int kDiameter = 9;
    static constexpr int kGap = 4;

    explicit CStateMarks(QWidget* parent) : QWidget(parent) {
        setFixedSize(4 * kDiameter + 3 * kGap + 2, kDiameter + 2);
    }
    void Set(const CCameraView::SMarks& marks) {
        if (!(marks == m_marks)) {
            m_marks = marks;
            QStringList lit;
            for (auto [on, name] : {std::pair{marks.recording, "recording"},
                                    std::pair{marks.alerts, "alert services on"},
                                    std::pair{marks.monitoring, "monitoring on"},
                                    std::pair{marks.motion, "motion seen"}}) {
                if (on) {
                    lit << name;
                }
            }
            const QString text = lit.isEmpty() ? "Idle" : lit.join(", ");
            setToolTip(text);
            setAccessibleName(text);
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const std::pair<bool, QColor> marks[] = {{m_marks.recording, QColor(0xe0, 0x1b, 0x24)},
                                                 {m_marks.alerts, QColor(0xf6, 0xd3, 0x2d)},
                                                 {m_marks.monitoring, QColor(0x33, 0xd1, 0x7a)},
                                                 {m_marks.motion, QColor(0x62, 0xa0, 0xea)}};
        int x = 1;
        for (const auto& [lit, colour] : marks) {
            painter.setPen(QPen(lit ? colour.lighter(130) : QColor(0x60, 0x60, 0x60), 1));
            painter.setBrush(lit ? colour : QColor(0x30, 0x30, 0x30));
            painter.drawEllipse(QRect(x, 1, kDiameter, kDiameter));
            x += kDiameter + kGap;
        }
    }

private:
    CCameraView::SMarks m_marks;
};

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
    if (dlg.Cameras().IsCameraLost(camera)) {
        return "Reconnecting\u2026";
    }
    const CFrameBuffer* frame = dlg.Devices().FindCurrentFrame(device);
    if (frame == nullptr) {
        return "Not Found";
    }
    if (frame->Sequence() == 0) {
        return "Connecting\u2026";
    }
    return {};
}

CCameraView::CCameraView(CMainDlg& dlg, QWidget* parent) : QWidget(parent), m_dlg(dlg) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    m_bar = new QWidget(this);
    auto* layout = new QHBoxLayout(m_bar);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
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
    connect(m_snapshot, &QToolButton::clicked, this, [this] { m_dlg.SnapshotButton(m_slot); });
    connect(m_record, &QToolButton::clicked, this, [this, &loop](bool on) {
        loop.Post(on ? kMsgStartManualRecording : kMsgStopManualRecording, 0, m_slot);
    });
    connect(m_alert, &QToolButton::clicked, this, [this, &loop](bool on) {
        loop.Post(on ? kMsgStartAlertServices : kMsgStopAlertServices, 0, m_slot);
    });
    connect(m_monitor, &QToolButton::clicked, this, [this, &loop](bool on) {
        loop.Post(on ? kMsgStartMonitoring : kMsgStopMonitoring, 0, m_slot);
    });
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

void CCameraView::SetSlot(int slot) {
    if (slot == m_slot) {
        return;
    }
    m_slot = slot;
    m_sequence = 0;
    m_picture = QImage();
    const QString number = QString::number(slot + 1);
    m_snapshot->setAccessibleName("Take a snapshot of camera " + number);
    m_record->setAccessibleName("Record video of camera " + number);
    m_alert->setAccessibleName("Alert services of camera " + number);
    m_monitor->setAccessibleName("Remote video monitoring of camera " + number);
    setAccessibleName("Camera " + number);
    Refresh(true);
}

void CCameraView::SetCurrent(bool current) {
    if (current != m_current) {
        m_current = current;
        update();
    }
}

QRect CCameraView::PictureArea() const {
    return QRect(0, 0, width(), std::max(0, height() - kBarHeight));
}

void CCameraView::resizeEvent(QResizeEvent*) {
    m_bar->setGeometry(0, height() - kBarHeight, width(), kBarHeight);
    m_picture = QImage();
    m_sequence = 0;
    Refresh(true);
}

void CCameraView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_slot >= 0) {
        m_dlg.Loop().Post(kMsgSetCurrentSlot, 0, m_slot);
    }
    QWidget::mousePressEvent(event);
}

bool CCameraView::DrawFrame() {
    const int camera = m_dlg.SlotCameras().CameraAt(m_slot);
    const int device = m_dlg.Cameras().DeviceForCamera(camera);
    const CFrameBuffer* buffer = m_dlg.Devices().FindCurrentFrame(device);
    const QRect area = PictureArea();
    if (buffer == nullptr || area.isEmpty()) {
        return false;
    }
    if (buffer->Sequence() == m_sequence && !m_picture.isNull()) {
        return false;
    }
    const CCameraData& data = m_dlg.SysData().GetCamera(camera);
    const qreal ratio = devicePixelRatioF();
    SFrameSize frameSize;
    buffer->Read([&](const uint8_t* frame, SFrameSize size) {
        frameSize = size;
        if (size.width <= 0 || size.height <= 0) {
            return;
        }
        // The frame is wrapped, not copied: drawing it scaled into the
        // view's own picture is the one copy a refresh makes.
        const QImage wrapped(frame, size.width, size.height, size.width * 3, QImage::Format_BGR888);
        QSize fitted = QSize(size.width, size.height).scaled(area.size(), Qt::KeepAspectRatio);
        fitted = fitted.expandedTo(QSize(1, 1));
        const QSize pixels = fitted * ratio;
        if (m_picture.size() != pixels) {
            m_picture = QImage(pixels, QImage::Format_RGB32);
        }
        QPainter painter(&m_picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Frames are stored bottom row first; "upside down" (1, 6) shows
        // them as stored, "mirrored" (2, 6) swaps left and right.
        const bool asStored = IsShownUpsideDown(data.m_viewType);
        const bool mirrored = IsMirrored(data.m_viewType);
        QTransform transform;
        transform.translate(mirrored ? pixels.width() : 0, asStored ? 0 : pixels.height());
        transform.scale(mirrored ? -1 : 1, asStored ? 1 : -1);
        painter.setTransform(transform);
        painter.drawImage(QRect(QPoint(0, 0), pixels), wrapped);
    });
    m_sequence = buffer->Sequence();
    if (m_picture.isNull()) {
        return false;
    }
    m_picture.setDevicePixelRatio(1.0);
    // In a view smaller than the frame the caption shrinks with the picture,
    // as far as it stays readable; larger views keep the set size.
    CCameraData caption = data;
    if (frameSize.width > 0 && caption.m_fontSize > 0) {
        const double scale =
            std::min(1.0, static_cast<double>(m_picture.width()) / ratio / frameSize.width);
        caption.m_fontSize = static_cast<int>(
            std::max(9.0, std::min<double>(caption.m_fontSize, caption.m_fontSize * scale)) *
                ratio +
            0.5);
    }
    DrawOverlay(caption, m_picture, SFrameSize{0, 0}, m_dlg.Clock().LocalTime());
    m_picture.setDevicePixelRatio(ratio);
    return true;
}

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
        changed = DrawFrame() || changed;
    } else if (!m_picture.isNull()) {
        // Never a frozen last frame: the picture goes with the camera.
        m_picture = QImage();
        m_sequence = 0;
    }
    SMarks marks;
    marks.recording = Recording(m_dlg, m_slot);
    marks.alerts = m_dlg.Alerts().IsOn(m_slot);
    marks.monitoring = m_dlg.Monitoring().IsMonitored(m_slot);
    marks.motion = m_dlg.View().StatusIconSeconds(m_slot, CViewState::kStatusIconMotion) > 0;
    m_marks = marks;
    m_markWidget->Set(marks);
    UpdateButtons();
    if (changed) {
        update();
    }
}

void CCameraView::UpdateButtons() {
    // An empty slot has nothing to work on: no buttons, no marks.
    const bool occupied = m_dlg.SlotCameras().IsOccupied(m_slot);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_snapshot, m_record, m_alert, m_monitor, m_markWidget}) {
        widget->setVisible(occupied);
    }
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

void CCameraView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = PictureArea();
    painter.fillRect(area, kGround);
    if (!m_picture.isNull() && m_noPicture.isEmpty()) {
        const QSize shown = m_picture.deviceIndependentSize().toSize();
        QRect target(QPoint(0, 0), shown);
        target.moveCenter(area.center());
        painter.drawImage(target, m_picture);
    } else {
        painter.setPen(QColor(0xb0, 0xb0, 0xb0));
        QFont font = painter.font();
        font.setPixelSize(std::clamp(area.height() / 10, 11, 22));
        painter.setFont(font);
        painter.drawText(area, Qt::AlignCenter, m_noPicture);
    }
    if (m_current) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(kCurrentBorder, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}
