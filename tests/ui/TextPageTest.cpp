/*
 * Tests CTextPage, the text-overlay and recording page built on the fixture's m_dlg: loading a
 * camera record, editing its controls, then saving. They also test the font and codec dialogs it
 * opens and the conversion between stored integers and QColor. Make() must run before a page is
 * built. Load fills the controls and Save writes them back into a record. Dialog runners set on
 * the page stand in for the modal run: a true result confirms the dialog and false cancels it.
 * Controls are found by accessible name, and pictures are checked by counting pixels of one
 * colour.
 */
#include "ui/TextPage.h"
#include "config/CameraData.h"
#include "media/Codec.h"
#include "ui/CodecDialog.h"
#include "ui/FontDialog.h"
#include "ui/PageFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

// Returns the first child of type T whose accessible name matches, searching the whole child tree.
// When none matches it records a non-fatal gtest failure naming the control and returns nullptr.
template <typename T> T* Control(QWidget& page, const QString& name) {
    for (T* widget : page.findChildren<T*>()) {
        if (widget->accessibleName() == name) {
            return widget;
        }
    }
    ADD_FAILURE() << "no control named " << name.toStdString();
    return nullptr;
}

// Fills display, font, colour and pre-event fields with non-default values, so a round trip has to
// carry each one. The message holds non-ASCII bytes, so its text must pass through unchanged.
CCameraData EveryFieldSet() {
    CCameraData camera;
    camera.m_showCameraName = 0;
    camera.m_showDate = 0;
    camera.m_showTime = 1;
    camera.m_dateTimePos = 8;
    camera.m_showMessage = 1;
    camera.m_message = "Front door \xE2\x80\x94 keep clear";
    camera.m_messagePos = 4;
    camera.m_videoSize = 3;
    camera.m_snapshotSize = 0;
    camera.m_fontName = "Liberation Serif";
    // 999 is the top of the font dialog's size box, as the font test below checks.
    camera.m_fontSize = 999;
    camera.m_fontBold = 1;
    camera.m_fontItalic = 1;
    camera.m_fontUnderline = 1;
    camera.m_fontStrikeOut = 1;
    camera.m_fontShadow = 1;
    camera.m_textColor = 0x00123456;
    camera.m_textBkColor = 0x00FEDCBA;
    camera.m_textBkStyle = 2;
    camera.m_preEventSeconds = 15;
    camera.m_preEventMotion = 1;
    camera.m_preEventPeriod = 1;
    camera.m_preEventScheduler = 1;
    camera.m_preEventButton = 1;
    return camera;
}

// Values no control offers, as a hand-edited file may hold them.
CCameraData OutOfRange() {
    CCameraData camera;
    camera.m_dateTimePos = 12;
    camera.m_messagePos = -1;
    camera.m_videoSize = 7;
    camera.m_snapshotSize = 4;
    camera.m_preEventSeconds = 40;
    // A name matching no installed compressor makes Save resolve the codec codes through the
    // fallback.
    camera.m_codecName = "A codec nobody has";
    return camera;
}

// Compares only the low 24 bits, so alpha is ignored. Only exact matches count, so blended edge
// pixels in nearby shades are not counted.
std::size_t PixelsOf(const QImage& image, QRgb colour) {
    std::size_t count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
        }
    }
    return count;
}

} // namespace

using TextPageTest = PageFixture;

// Each case is loaded and then saved into a copy whose m_name and m_sensitivity differ. Equality
// afterwards shows Save writes the page's fields and leaves the others as they were.
TEST_F(TextPageTest, SavesWhatItLoaded) {
    Make();
    CTextPage page(*m_dlg, nullptr);
    const struct {
        const char* name;
        CCameraData camera;
    } cases[] = {{"defaults", CCameraData()},
                 {"every field set", EveryFieldSet()},
                 {"values no control offers", OutOfRange()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page.Load(c.camera);
        CCameraData saved = c.camera;
        saved.m_name = "other";
        saved.m_sensitivity = 3;
        page.Save(saved);
        // Save derives m_codecType and m_codecHandler from m_codecName, so the expected codes are
        // resolved the same way instead of copied.
        CCameraData expected = c.camera;
        expected.m_name = "other";
        expected.m_sensitivity = 3;
        // The codes follow the name; a name no compressor has falls back.
        ResolveCodecCodes(expected.m_codecName, InstalledCodecs(), expected.m_codecType,
                          expected.m_codecHandler);
        EXPECT_EQ(saved, expected);
        EXPECT_EQ(saved.m_textBkStyle, c.camera.m_textBkStyle);
    }
    // Saving into a default record after loading the unknown codec name still yields the fallback
    // handler code.
    CCameraData saved;
    page.Load(OutOfRange());
    page.Save(saved);
    EXPECT_EQ(saved.m_codecHandler, 0x4356534Du); // "MSVC"
}

// The message box stays disabled until Display Message is clicked. Each combo text maps to a
// stored code: Lower-Right gives 8, Bottom gives 7, (640 x 480) gives 3 and (160 x 120) gives 0.
// Only the Buttons pre-event box is clicked, so m_preEventMotion stays 0.
TEST_F(TextPageTest, SavesWhatTheUserChanged) {
    Make();
    CTextPage page(*m_dlg, nullptr);
    page.Load(CCameraData());
    EXPECT_FALSE(Control<QLineEdit>(page, "Message")->isEnabled());
    Control<QCheckBox>(page, "Display Message")->click();
    EXPECT_TRUE(Control<QLineEdit>(page, "Message")->isEnabled());
    Control<QLineEdit>(page, "Message")->setText("Hello");
    Control<QComboBox>(page, "Message Position")->setCurrentText("Lower-Right");
    Control<QComboBox>(page, "Date and Time Position")->setCurrentText("Bottom");
    Control<QComboBox>(page, "Video Size")->setCurrentText("(640 x 480)");
    Control<QComboBox>(page, "Snapshot Size")->setCurrentText("(160 x 120)");
    Control<QSpinBox>(page, "Pre-event seconds")->setValue(3);
    Control<QCheckBox>(page, "Pre-event video for recordings started by Buttons")->click();
    CCameraData saved;
    page.Save(saved);
    EXPECT_EQ(saved.m_showMessage, 1);
    EXPECT_EQ(saved.m_message, "Hello");
    EXPECT_EQ(saved.m_messagePos, 8);
    EXPECT_EQ(saved.m_dateTimePos, 7);
    EXPECT_EQ(saved.m_videoSize, 3);
    EXPECT_EQ(saved.m_snapshotSize, 0);
    EXPECT_EQ(saved.m_preEventSeconds, 3);
    EXPECT_EQ(saved.m_preEventButton, 1);
    EXPECT_EQ(saved.m_preEventMotion, 0);
}

// Stored colours keep red in the low byte, then green, then blue. For example 0x0080FFFF gives red
// 0xFF, green 0xFF and blue 0x80, which is QColor(255, 255, 128). Each case is checked in both
// directions.
TEST(ColourStorage, StoredColoursAreBlueGreenRed) {
    const struct {
        int32_t stored;
        QColor colour;
    } cases[] = {{0x0080FFFF, QColor(255, 255, 128)},
                 {0x00101060, QColor(96, 16, 16)},
                 {0x00000000, QColor(0, 0, 0)},
                 {0x00FF0000, QColor(0, 0, 255)},
                 {0x000000FF, QColor(255, 0, 0)}};
    for (const auto& c : cases) {
        EXPECT_EQ(ColorFromStored(c.stored), c.colour) << std::hex << c.stored;
        EXPECT_EQ(StoredFromColor(c.colour), c.stored) << std::hex << c.stored;
    }
}

// The runner replaces the font dialog's modal run, and its true result confirms the changes.
// Inside it, the size box range is 1 to 999 and the sample redraws on each change. Translucent is
// saved as background style 1.
TEST_F(TextPageTest, FontSettingsChangeTheRecordAndRedrawTheSample) {
    Make();
    CTextPage page(*m_dlg, nullptr);
    CCameraData camera;
    camera.m_name = "Gate";
    page.Load(camera);
    // The chosen colour is stored as 0x0007FA03: blue 7 in the third byte, green 250 (0xFA) in the
    // second and red 3 in the low byte.
    const QRgb chosen = qRgb(3, 250, 7);
    bool ran = false;
    page.SetFontDialogRunner([&](CFontDialog& dialog) {
        ran = true;
        EXPECT_EQ(dialog.windowTitle(), "Video/Image Font Settings");
        EXPECT_EQ(dialog.SizeBox()->minimum(), 1);
        EXPECT_EQ(dialog.SizeBox()->maximum(), 999);
        const QImage before = dialog.Sample()->Picture();
        dialog.BoldBox()->setChecked(true);
        EXPECT_NE(dialog.Sample()->Picture(), before);
        dialog.SizeBox()->setValue(30);
        dialog.StyleBox()->setCurrentText("Translucent");
        // No sample pixel has the chosen colour yet, so the later nonzero count shows the colour
        // change redrew the sample.
        EXPECT_EQ(PixelsOf(dialog.Sample()->Picture(), chosen), 0u);
        dialog.SetColorChooser([&](const QColor& current, const QString&) {
            // The chooser starts at the record's colour.
            EXPECT_EQ(current, QColor(255, 255, 128));
            return QColor(chosen);
        });
        dialog.ChooseForeground();
        // The caption's letters take the new colour at once.
        EXPECT_GT(PixelsOf(dialog.Sample()->Picture(), chosen), 0u);
        // An invalid QColor from the chooser counts as cancelled, so the background keeps the
        // default record's colour.
        dialog.SetColorChooser([](const QColor&, const QString&) { return QColor(); });
        dialog.ChooseBackground(); // cancelled: the colour stays
        return true;
    });
    Control<QPushButton>(page, "Font Settings")->click();
    ASSERT_TRUE(ran);
    CCameraData saved;
    page.Save(saved);
    EXPECT_EQ(saved.m_fontBold, 1);
    EXPECT_EQ(saved.m_fontSize, 30);
    EXPECT_EQ(saved.m_textBkStyle, 1);
    EXPECT_EQ(saved.m_textColor, 0x0007FA03);
    EXPECT_EQ(saved.m_textBkColor, CCameraData().m_textBkColor);
    // The page's own sample follows the confirmed font.
    EXPECT_GT(PixelsOf(page.Sample()->Picture(), chosen), 0u);

    // Cancel changes nothing.
    page.SetFontDialogRunner([](CFontDialog& dialog) {
        // Had these been applied, italic would be 1 and the size 9; the false result discards
        // them.
        dialog.ItalicBox()->setChecked(true);
        dialog.SizeBox()->setValue(9);
        return false;
    });
    Control<QPushButton>(page, "Font Settings")->click();
    CCameraData after;
    page.Save(after);
    EXPECT_EQ(after.m_fontItalic, 0);
    EXPECT_EQ(after.m_fontSize, 30);
}

// For a default record, row 0 is selected and its name is shown in the current box. For an unknown
// name, no row is selected.
TEST_F(TextPageTest, CodecDialogRefusesOkWithoutARowAndTakesTheChosenOne) {
    Make();
    const std::vector<SCodecInfo>& codecs = InstalledCodecs();
    ASSERT_FALSE(codecs.empty());

    // The stored codec is shown selected.
    {
        CCodecDialog dialog(CCameraData(), codecs, nullptr);
        EXPECT_EQ(dialog.windowTitle(), "Select Video Compression Codec");
        EXPECT_EQ(dialog.List()->horizontalHeaderItem(0)->text(), "Codec Name");
        EXPECT_EQ(dialog.List()->rowCount(), static_cast<int>(codecs.size()));
        EXPECT_EQ(dialog.Choice().SelectedRow(), 0);
        EXPECT_EQ(dialog.CurrentBox()->text(), "Microsoft Video 1");
    }

    CCameraData unknown;
    unknown.m_codecName = "A codec nobody has";
    CCodecDialog dialog(unknown, codecs, nullptr);
    dialog.show();
    EXPECT_TRUE(dialog.List()->selectedItems().isEmpty());
    // With no row selected, accept() is refused: the dialog stays visible and its result remains
    // Rejected.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // Selecting the last row updates the current box at once. Then accept() closes the dialog, and
    // ApplyTo writes the row's name and clears m_isDmo.
    const int last = static_cast<int>(codecs.size()) - 1;
    dialog.List()->selectRow(last);
    EXPECT_EQ(dialog.CurrentBox()->text().toStdString(), codecs[last].name);
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    CCameraData chosen = unknown;
    dialog.ApplyTo(chosen);
    EXPECT_EQ(chosen.m_codecName, codecs[last].name);
    EXPECT_EQ(chosen.m_isDmo, 0);
}

// The record starts with a media-object encoder set. Choosing a list row through the page's codec
// button shows its name in the read-only box. Save then fills the handler and type from that entry
// and clears m_isDmo and the clsid's m_data1.
TEST_F(TextPageTest, TheCodecButtonChoosesAndSaveResolvesTheCodes) {
    Make();
    const std::vector<SCodecInfo>& codecs = InstalledCodecs();
    const SCodecInfo& last = codecs.back();
    CTextPage page(*m_dlg, nullptr);
    CCameraData dmo;
    dmo.m_isDmo = 1;
    dmo.m_dmoClsid.m_data1 = 0x96B57CDD;
    page.Load(dmo);
    page.SetCodecDialogRunner([](CCodecDialog& dialog) {
        dialog.List()->selectRow(dialog.List()->rowCount() - 1);
        return true;
    });
    Control<QPushButton>(page, "Choose the video compression codec")->click();
    EXPECT_EQ(Control<QLineEdit>(page, "Selected Video Compression Codec")->text().toStdString(),
              last.name);
    CCameraData saved = dmo;
    page.Save(saved);
    EXPECT_EQ(saved.m_codecName, last.name);
    EXPECT_EQ(saved.m_codecHandler, last.handler);
    EXPECT_EQ(saved.m_codecType, last.type);
    // A compressor chosen from the list replaces the media-object encoder.
    EXPECT_EQ(saved.m_isDmo, 0);
    EXPECT_EQ(saved.m_dmoClsid.m_data1, 0u);

    // A cancelled dialog keeps the choice.
    page.SetCodecDialogRunner([](CCodecDialog& dialog) {
        // This row would replace the choice if the dialog were confirmed, but the runner's false
        // result discards it.
        dialog.List()->selectRow(0);
        return false;
    });
    Control<QPushButton>(page, "Choose the video compression codec")->click();
    CCameraData after;
    page.Save(after);
    EXPECT_EQ(after.m_codecName, last.name);
}
