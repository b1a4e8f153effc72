/*
 * Builds the camera's Text settings page and moves values between its controls and a camera
 * record. Load copies the record into m_record and fills the controls. SaveControls writes the
 * fields the controls hold over any record. Save adds the font and codec fields from m_record,
 * which after Load only the font and codec dialogs change. The sample and the enabled state of
 * fields follow changes to the caption controls, each time drawing the controls laid over
 * m_record.
 */
#include "ui/TextPage.h"
#include "ui/FieldLabel.h"

#include "app/MainDlg.h"
#include "media/Codec.h"
#include "ui/CodecDialog.h"
#include "ui/FontDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The stored position is an index into this list, so reordering it changes what saved records
// mean.
const QStringList kPositions = {"Upper-Left", "Top",        "Upper-Right", "Left",       "Centre",
                                "Right",      "Lower-Left", "Bottom",      "Lower-Right"};
const QStringList kSizes = {"(160 x 120)", "(320 x 240)", "(480 x 360)", "(640 x 480)"};
// Bounds of the pre-event spin box; stored values outside them are clamped for display only.
constexpr int kPreEventMin = 1;
constexpr int kPreEventMax = 15;

QCheckBox* Check(const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    // The '&' marks the keyboard mnemonic, so it is dropped from the name read aloud.
    box->setAccessibleName(QString(text).remove('&'));
    return box;
}

QComboBox* Choice(const QStringList& items, const QString& name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItems(items);
    box->setAccessibleName(name);
    return box;
}

// A value outside the list shows no choice, and is kept on save.
void ShowIndex(QComboBox* box, int value) {
    // Index -1 leaves the box empty, for example a stored 9 in the nine-item position list.
    box->setCurrentIndex(value >= 0 && value < box->count() ? value : -1);
}

void SaveIndex(const QComboBox* box, int32_t& field) {
    // An empty box (index -1) writes nothing, so the stored value that left it empty survives.
    if (box->currentIndex() >= 0) {
        field = box->currentIndex();
    }
}

int32_t Flag(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

} // namespace

CTextPage::CTextPage(CMainDlg& dlg, QWidget* parent) : QWidget(parent), m_dlg(dlg) {
    setObjectName("textPage");
    // By default the dialogs run modally; the setters let tests replace this.
    m_runFont = [](CFontDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    m_runCodec = [](CCodecDialog& dialog) { return dialog.exec() == QDialog::Accepted; };

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    layout->addLayout(left, 1);
    layout->addLayout(right);

    auto* caption = new QGroupBox("Caption", this);
    auto* captionForm = new QFormLayout(caption);
    m_showName = Check("Display Camera &Name", caption);
    captionForm->addRow(m_showName);
    auto* dateTime = new QHBoxLayout;
    m_showDate = Check("Display &Date", caption);
    m_showTime = Check("Display &Time", caption);
    dateTime->addWidget(m_showDate);
    dateTime->addWidget(m_showTime);
    dateTime->addStretch();
    captionForm->addRow(dateTime);
    m_dateTimePos = Choice(kPositions, "Date and Time Position", caption);
    AddFieldRow(captionForm, "Date and Time &Position", m_dateTimePos);
    m_showMessage = Check("Display &Message", caption);
    captionForm->addRow(m_showMessage);
    m_message = new QLineEdit(caption);
    m_message->setAccessibleName("Message");
    AddFieldRow(captionForm, "M&essage", m_message);
    m_messagePos = Choice(kPositions, "Message Position", caption);
    AddFieldRow(captionForm, "Message P&osition", m_messagePos);
    m_fontButton = new QPushButton("&Settings...", caption);
    m_fontButton->setAccessibleName("Font Settings");
    // Off so the button does not become the default and catch Enter.
    m_fontButton->setAutoDefault(false);
    AddFieldRow(captionForm, "Font", m_fontButton);
    left->addWidget(caption);

    auto* video = new QGroupBox("Video and Snapshot", this);
    auto* videoForm = new QFormLayout(video);
    m_videoSize = Choice(kSizes, "Video Size", video);
    AddFieldRow(videoForm, "&Video Size", m_videoSize);
    m_snapshotSize = Choice(kSizes, "Snapshot Size", video);
    AddFieldRow(videoForm, "Snaps&hot Size", m_snapshotSize);
    auto* codecRow = new QHBoxLayout;
    m_codec = new QLineEdit(video);
    m_codec->setReadOnly(true);
    m_codec->setAccessibleName("Selected Video Compression Codec");
    m_codecButton = new QPushButton("&Choose...", video);
    m_codecButton->setAccessibleName("Choose the video compression codec");
    m_codecButton->setAutoDefault(false);
    codecRow->addWidget(m_codec, 1);
    codecRow->addWidget(m_codecButton);
    auto* codecLabel = new QLabel("Selected Video Compression Codec", video);
    codecLabel->setBuddy(m_codecButton);
    videoForm->addRow(codecLabel);
    videoForm->addRow(codecRow);
    left->addWidget(video);
    left->addStretch();

    m_sample = new CCaptionSample(dlg.Clock().LocalTime(), this);
    right->addWidget(m_sample);

    auto* preEvent = new QGroupBox("Pre-event Video", this);
    auto* preForm = new QFormLayout(preEvent);
    m_preEventSeconds = new QSpinBox(preEvent);
    m_preEventSeconds->setRange(kPreEventMin, kPreEventMax);
    m_preEventSeconds->setSuffix(" s");
    m_preEventSeconds->setAccessibleName("Pre-event seconds");
    AddFieldRow(preForm, "Pre-event seconds", m_preEventSeconds);
    preForm->addRow(new QLabel("For recordings started by:", preEvent));
    auto* kinds = new QHBoxLayout;
    m_preEventMotion = Check("Motion", preEvent);
    m_preEventPeriod = Check("Period", preEvent);
    m_preEventScheduler = Check("Scheduler", preEvent);
    m_preEventButton = Check("Buttons", preEvent);
    for (QCheckBox* box :
         {m_preEventMotion, m_preEventPeriod, m_preEventScheduler, m_preEventButton}) {
        // Replaces the short name Check gave, so a screen reader says which recordings each box is
        // for.
        box->setAccessibleName("Pre-event video for recordings started by " + box->text());
        kinds->addWidget(box);
    }
    kinds->addStretch();
    preForm->addRow(kinds);
    right->addWidget(preEvent);
    right->addStretch();

    connect(m_fontButton, &QPushButton::clicked, this, [this] { ChooseFont(); });
    connect(m_codecButton, &QPushButton::clicked, this, [this] { ChooseCodec(); });
    // Each of the four caption boxes both updates the dependent fields' enabled state and redraws
    // the sample.
    for (QCheckBox* box : {m_showName, m_showDate, m_showTime, m_showMessage}) {
        connect(box, &QCheckBox::toggled, this, [this] {
            UpdateEnabling();
            UpdateSample();
        });
    }
    connect(m_message, &QLineEdit::textChanged, this, [this] { UpdateSample(); });
    connect(m_dateTimePos, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
    connect(m_messagePos, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
    // Runs after the sample and every control exist, since UpdateSample draws into m_sample; it
    // fills the controls from the default-constructed record.
    Load(m_record);
}

void CTextPage::Load(const CCameraData& camera) {
    m_record = camera;
    // Only exactly 1 counts as checked; any other stored number shows unchecked and saves back as
    // 0.
    m_showName->setChecked(camera.m_showCameraName == 1);
    m_showDate->setChecked(camera.m_showDate == 1);
    m_showTime->setChecked(camera.m_showTime == 1);
    ShowIndex(m_dateTimePos, camera.m_dateTimePos);
    m_showMessage->setChecked(camera.m_showMessage == 1);
    m_message->setText(QString::fromStdString(camera.m_message));
    ShowIndex(m_messagePos, camera.m_messagePos);
    ShowIndex(m_videoSize, camera.m_videoSize);
    ShowIndex(m_snapshotSize, camera.m_snapshotSize);
    m_codec->setText(QString::fromStdString(camera.m_codecName));
    // SaveControls compares against the same clamped number to tell whether the box was edited.
    m_preEventSeconds->setValue(std::clamp(camera.m_preEventSeconds, kPreEventMin, kPreEventMax));
    m_preEventMotion->setChecked(camera.m_preEventMotion == 1);
    m_preEventPeriod->setChecked(camera.m_preEventPeriod == 1);
    m_preEventScheduler->setChecked(camera.m_preEventScheduler == 1);
    m_preEventButton->setChecked(camera.m_preEventButton == 1);
    UpdateEnabling();
    UpdateSample();
}

void CTextPage::SaveControls(CCameraData& camera) const {
    camera.m_showCameraName = Flag(m_showName);
    camera.m_showDate = Flag(m_showDate);
    camera.m_showTime = Flag(m_showTime);
    SaveIndex(m_dateTimePos, camera.m_dateTimePos);
    camera.m_showMessage = Flag(m_showMessage);
    camera.m_message = m_message->text().toStdString();
    SaveIndex(m_messagePos, camera.m_messagePos);
    SaveIndex(m_videoSize, camera.m_videoSize);
    SaveIndex(m_snapshotSize, camera.m_snapshotSize);
    // A stored length the box cannot show stays until the box is changed.
    if (m_preEventSeconds->value() !=
        std::clamp(m_record.m_preEventSeconds, kPreEventMin, kPreEventMax)) {
        camera.m_preEventSeconds = m_preEventSeconds->value();
    } else {
        camera.m_preEventSeconds = m_record.m_preEventSeconds;
    }
    camera.m_preEventMotion = Flag(m_preEventMotion);
    camera.m_preEventPeriod = Flag(m_preEventPeriod);
    camera.m_preEventScheduler = Flag(m_preEventScheduler);
    camera.m_preEventButton = Flag(m_preEventButton);
}

void CTextPage::Save(CCameraData& camera) const {
    SaveControls(camera);
    // The font fields come from m_record rather than from controls, since only the font dialog
    // changes them; this way choices made in the dialogs since Load reach the saved record.
    camera.m_fontName = m_record.m_fontName;
    camera.m_fontSize = m_record.m_fontSize;
    camera.m_fontBold = m_record.m_fontBold;
    camera.m_fontItalic = m_record.m_fontItalic;
    camera.m_fontUnderline = m_record.m_fontUnderline;
    camera.m_fontStrikeOut = m_record.m_fontStrikeOut;
    camera.m_fontShadow = m_record.m_fontShadow;
    camera.m_textColor = m_record.m_textColor;
    camera.m_textBkColor = m_record.m_textBkColor;
    camera.m_textBkStyle = m_record.m_textBkStyle;
    // The name is taken from the field, which ChooseCodec keeps equal to m_record's name.
    camera.m_codecName = m_codec->text().toStdString();
    camera.m_isDmo = m_record.m_isDmo;
    camera.m_dmoClsid = m_record.m_dmoClsid;
    // The recorder opens the compressor by its codes, so they follow the name.
    ResolveCodecCodes(camera.m_codecName, InstalledCodecs(), camera.m_codecType,
                      camera.m_codecHandler);
}

void CTextPage::ChooseFont() {
    // The dialog starts from the controls' unsaved state laid over m_record, so it shows the
    // caption as currently set. Only on confirm does m_record take the new font; cancelling leaves
    // it unchanged.
    CCameraData shown = m_record;
    SaveControls(shown);
    CFontDialog dialog(shown, m_dlg.Clock().LocalTime(), this);
    if (m_runFont(dialog)) {
        dialog.ApplyTo(m_record);
        UpdateSample();
    }
}

void CTextPage::ChooseCodec() {
    // Only a confirmed choice changes m_record and the read-only codec field; Save later reads the
    // name back from that field.
    CCodecDialog dialog(m_record, InstalledCodecs(), this);
    if (m_runCodec(dialog)) {
        dialog.ApplyTo(m_record);
        m_codec->setText(QString::fromStdString(m_record.m_codecName));
    }
}

void CTextPage::UpdateEnabling() {
    const bool message = m_showMessage->isChecked();
    m_message->setEnabled(message);
    m_messagePos->setEnabled(message);
    // The position box is enabled while any of name, date or time is ticked.
    m_dateTimePos->setEnabled(m_showName->isChecked() || m_showDate->isChecked() ||
                              m_showTime->isChecked());
}

void CTextPage::UpdateSample() {
    // Copying m_record keeps the chosen font in the sample while the controls' unsaved edits are
    // shown; m_record itself is not touched.
    CCameraData shown = m_record;
    SaveControls(shown);
    m_sample->Show(shown);
}
