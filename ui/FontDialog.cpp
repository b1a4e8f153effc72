/*
 * Edits a camera's caption font, style and colours and previews the result. CFontDialog keeps a
 * copy of the camera and its two colours in stored form. Each change builds a camera through
 * Edited and ApplyTo, which CCaptionSample draws with DrawOverlay over a painted sample scene.
 * Stored colours are int32 values holding red in the low byte, then green, then blue. After the
 * dialog is accepted, the caller takes the values through Edited or ApplyTo.
 */
#include "ui/FontDialog.h"

#include "media/Overlay.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSampleWidth = 320;
constexpr int kSampleHeight = 240;

// A quiet evening yard: enough light and dark areas to judge a caption's
// colours and background against.
QImage SampleScene() {
    // A new QImage has undefined pixels, so the first fill must cover the whole image before the
    // smaller shapes.
    QImage scene(kSampleWidth, kSampleHeight, QImage::Format_RGB888);
    QPainter painter(&scene);
    // The sky gradient runs over the top 60%: 144 of 240 pixels, with the ground filling the 96
    // below.
    QLinearGradient sky(0, 0, 0, kSampleHeight * 0.6);
    sky.setColorAt(0, QColor(38, 52, 78));
    sky.setColorAt(1, QColor(120, 130, 140));
    painter.fillRect(0, 0, kSampleWidth, kSampleHeight, sky);
    painter.fillRect(0, kSampleHeight * 0.6, kSampleWidth, kSampleHeight * 0.4, QColor(70, 78, 60));
    painter.fillRect(40, 70, 110, 90, QColor(150, 140, 125));
    painter.fillRect(70, 115, 28, 45, QColor(80, 60, 45));
    painter.fillRect(112, 90, 24, 20, QColor(230, 210, 120));
    painter.fillRect(200, 110, 80, 50, QColor(95, 100, 110));
    return scene;
}

QCheckBox* AddCheck(const QString& text, QGridLayout* grid, int row, int column, QWidget* parent) {
    // The accessible name drops the mnemonic: "&Under Line" becomes "Under Line".
    auto* box = new QCheckBox(text, parent);
    box->setAccessibleName(QString(text).remove('&'));
    grid->addWidget(box, row, column);
    return box;
}

void ShowSwatch(QPushButton* button, const QColor& color) {
    // A 16 x 16 icon of the colour, with its "#rrggbb" name as the tooltip.
    QPixmap swatch(16, 16);
    swatch.fill(color);
    button->setIcon(QIcon(swatch));
    button->setToolTip(color.name());
}

} // namespace

QColor ColorFromStored(int32_t stored) {
    // Bits are reinterpreted, not converted, and the top byte is ignored. 0x0000FF gives red 255,
    // and 0xFF0000 gives blue 255.
    const auto value = static_cast<uint32_t>(stored);
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int32_t StoredFromColor(const QColor& color) {
    // The inverse of ColorFromStored. Alpha is dropped and the top byte is 0, so results lie in 0
    // to 0xFFFFFF.
    const uint32_t value = static_cast<uint32_t>(color.red()) |
                           (static_cast<uint32_t>(color.green()) << 8) |
                           (static_cast<uint32_t>(color.blue()) << 16);
    return static_cast<int32_t>(value);
}

// The time is fixed when the sample is made, so the caption text does not change while the dialog
// is open.
CCaptionSample::CCaptionSample(std::tm now, QWidget* parent) : QWidget(parent), m_now(now) {
    setMinimumSize(kSampleWidth, kSampleHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName("Sample");
}

QSize CCaptionSample::sizeHint() const {
    return {kSampleWidth, kSampleHeight};
}

void CCaptionSample::Show(const CCameraData& camera) {
    CCameraData shown = camera;
    // A caption with nothing to show still shows its font: the camera's name.
    if (CaptionText(shown, m_now).empty() && shown.m_message.empty()) {
        shown.m_showCameraName = 1;
        if (shown.m_name.empty()) {
            shown.m_name = "Camera";
        }
    }
    // A fresh scene each time, so an earlier caption is never drawn over.
    m_picture = SampleScene();
    DrawOverlay(shown, m_picture, {}, m_now);
    update();
}

void CCaptionSample::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_picture);
}

CFontDialog::CFontDialog(const CCameraData& camera, std::tm now, QWidget* parent)
    : QDialog(parent), m_camera(camera), m_textColor(camera.m_textColor),
      m_textBkColor(camera.m_textBkColor) {
    setWindowTitle("Video/Image Font Settings");
    setObjectName("fontDialog");
    // QColorDialog::getColor returns an invalid colour on cancel, which the Choose methods treat
    // as no change.
    m_chooser = [this](const QColor& current, const QString& title) {
        return QColorDialog::getColor(current, this, title, QColorDialog::DontUseNativeDialog);
    };

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left);
    auto* form = new QFormLayout;
    left->addLayout(form);

    m_name = new QComboBox(this);
    m_name->addItems(QFontDatabase::families());
    const QString face = QString::fromStdString(camera.m_fontName);
    // The missing face goes first in the list, so setCurrentText can select it.
    if (m_name->findText(face) < 0) {
        // A face that is not installed stays the choice until another is picked.
        m_name->insertItem(0, face);
    }
    m_name->setCurrentText(face);
    m_name->setAccessibleName("Name");
    auto* nameLabel = new QLabel("&Name", this);
    nameLabel->setBuddy(m_name);
    form->addRow(nameLabel, m_name);

    auto* sizeRow = new QHBoxLayout;
    m_size = new QSpinBox(this);
    m_size->setRange(1, 999);
    // Values outside the spin range are clamped: 0 shows 1 and 1200 shows 999. ApplyTo writes back
    // the clamped value.
    m_size->setValue(std::clamp(camera.m_fontSize, 1, 999));
    m_size->setAccessibleName("Size");
    sizeRow->addWidget(m_size);
    sizeRow->addWidget(new QLabel("pixels", this));
    sizeRow->addStretch();
    auto* sizeLabel = new QLabel("&Size", this);
    sizeLabel->setBuddy(m_size);
    form->addRow(sizeLabel, sizeRow);

    auto* styles = new QGroupBox("Style", this);
    auto* grid = new QGridLayout(styles);
    m_bold = AddCheck("&Bold", grid, 0, 0, styles);
    m_italic = AddCheck("&Italic", grid, 0, 1, styles);
    m_underline = AddCheck("&Under Line", grid, 1, 0, styles);
    m_strikeOut = AddCheck("S&trikeOut", grid, 1, 1, styles);
    m_shadow = AddCheck("&Drop Shadow", grid, 2, 0, styles);
    // Only a stored 1 checks a box, and ApplyTo writes back 1 or 0.
    m_bold->setChecked(camera.m_fontBold == 1);
    m_italic->setChecked(camera.m_fontItalic == 1);
    m_underline->setChecked(camera.m_fontUnderline == 1);
    m_strikeOut->setChecked(camera.m_fontStrikeOut == 1);
    m_shadow->setChecked(camera.m_fontShadow == 1);
    left->addWidget(styles);

    auto* colours = new QGroupBox("Colour", this);
    auto* colourForm = new QFormLayout(colours);
    auto* colourButtons = new QHBoxLayout;
    m_foreground = new QPushButton("&Foreground", colours);
    m_foreground->setAccessibleName("Foreground");
    // Not auto-default, so Enter goes to OK rather than to a colour button.
    m_foreground->setAutoDefault(false);
    m_background = new QPushButton("Bac&kground", colours);
    m_background->setAccessibleName("Background");
    m_background->setAutoDefault(false);
    colourButtons->addWidget(m_foreground);
    colourButtons->addWidget(m_background);
    colourForm->addRow(colourButtons);
    m_style = new QComboBox(colours);
    m_style->addItems({"Solid", "Translucent", "None"});
    // A style outside 0 to 2 selects nothing, and ApplyTo then leaves the camera's value, e.g. 5
    // stays 5.
    m_style->setCurrentIndex(
        camera.m_textBkStyle >= 0 && camera.m_textBkStyle <= 2 ? camera.m_textBkStyle : -1);
    m_style->setAccessibleName("Background Style");
    auto* styleLabel = new QLabel("Background St&yle", colours);
    styleLabel->setBuddy(m_style);
    colourForm->addRow(styleLabel, m_style);
    left->addWidget(colours);
    left->addStretch();

    auto* right = new QVBoxLayout;
    layout->addLayout(right);
    m_sample = new CCaptionSample(now, this);
    right->addWidget(m_sample);
    right->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    right->addWidget(buttons);

    // The connections are made after every widget is set, so construction triggers no sample
    // updates; the single update at the end draws the first sample.
    connect(m_foreground, &QPushButton::clicked, this, [this] { ChooseForeground(); });
    connect(m_background, &QPushButton::clicked, this, [this] { ChooseBackground(); });
    connect(m_name, &QComboBox::currentTextChanged, this, [this] { UpdateSample(); });
    connect(m_size, &QSpinBox::valueChanged, this, [this] { UpdateSample(); });
    connect(m_style, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
    for (QCheckBox* box : {m_bold, m_italic, m_underline, m_strikeOut, m_shadow}) {
        connect(box, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    }
    ShowColours();
    UpdateSample();
}

void CFontDialog::ChooseForeground() {
    const QColor chosen = m_chooser(ColorFromStored(m_textColor), "Foreground");
    // An invalid colour means the chooser was cancelled, and the stored colour stays.
    if (chosen.isValid()) {
        m_textColor = StoredFromColor(chosen);
        ShowColours();
        UpdateSample();
    }
}

void CFontDialog::ChooseBackground() {
    const QColor chosen = m_chooser(ColorFromStored(m_textBkColor), "Background");
    if (chosen.isValid()) {
        m_textBkColor = StoredFromColor(chosen);
        ShowColours();
        UpdateSample();
    }
}

void CFontDialog::ShowColours() {
    ShowSwatch(m_foreground, ColorFromStored(m_textColor));
    ShowSwatch(m_background, ColorFromStored(m_textBkColor));
}

void CFontDialog::ApplyTo(CCameraData& camera) const {
    camera.m_fontName = m_name->currentText().toStdString();
    camera.m_fontSize = m_size->value();
    camera.m_fontBold = m_bold->isChecked() ? 1 : 0;
    camera.m_fontItalic = m_italic->isChecked() ? 1 : 0;
    camera.m_fontUnderline = m_underline->isChecked() ? 1 : 0;
    camera.m_fontStrikeOut = m_strikeOut->isChecked() ? 1 : 0;
    camera.m_fontShadow = m_shadow->isChecked() ? 1 : 0;
    camera.m_textColor = m_textColor;
    camera.m_textBkColor = m_textBkColor;
    // Index -1 means no style was chosen, so the camera's own value is kept.
    if (m_style->currentIndex() >= 0) {
        camera.m_textBkStyle = m_style->currentIndex();
    }
}

CCameraData CFontDialog::Edited() const {
    // The copy carries over every field the dialog does not edit.
    CCameraData edited = m_camera;
    ApplyTo(edited);
    return edited;
}

void CFontDialog::UpdateSample() {
    m_sample->Show(Edited());
}
