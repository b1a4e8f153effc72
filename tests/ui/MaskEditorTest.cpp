#include "CameraSettingsFixture.h"

#include "config/CameraMaskFiles.h"
#include "config/ViewType.h"
#include "support/DemoCamera.h"
#include "ui/CameraMotionPage.h"
#include "ui/CameraSettingsDialog.h"
#include "ui/MaskEditor.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <algorithm>

namespace {

template <class T> T* Find(QWidget* parent, const char* name) {
    T* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class MaskEditorTest : public CameraSettingsFixture {
protected:
    // The preview's next measured tick (every second new picture is compared).
    void Measure(CCameraMotionPage& page) {
        for (int i = 0; i < 2; ++i) {
            DisplayTick();
            page.PreviewTick();
        }
    }
    static int Ignored(const SMaskImage& mask) {
        return static_cast<int>(
            std::count(mask.pixels.begin(), mask.pixels.end(), SMaskImage::kIgnored));
    }
};

TEST_F(MaskEditorTest, ARectangleDraggedOverThePictureLeavesItOutOfTheRatioAndIsStoredOnApply) {
    Make({DemoCamera("Door", 1)});
    CCameraSettingsDialog dialog(*m_dlg, 0, nullptr);
    dialog.show();
    dialog.OpenPage(kMsgCameraSettingsMotion);
    auto* page = dynamic_cast<CCameraMotionPage*>(dialog.CurrentPage());
    ASSERT_NE(page, nullptr);
    DisplayTick();
    page->PreviewTick(); // the first picture: 64 x 48, shown 5 times as large

    // The top half of the picture, as the user sees it, dragged over.
    CMaskEditor& editor = page->MaskEditor();
    QTest::mousePress(&editor, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(&editor, Qt::LeftButton, {}, QPoint(318, 118));
    ASSERT_TRUE(editor.HasMask());
    EXPECT_EQ(Ignored(editor.Mask()), 64 * 24);

    // Something moves there: the ratio does not see it.
    m_blockLevel = 200;
    m_blockRows = 24;
    Measure(*page);
    EXPECT_EQ(page->RatioText(), "0.000%");

    // Inverted, the ratio is the share of the top half: all of it changed,
    // and the ignored half below does not erode its edge.
    Find<QPushButton>(&dialog, "maskInvert")->click();
    EXPECT_EQ(Ignored(editor.Mask()), 64 * 24);
    m_blockRows = 0;
    Measure(*page);
    EXPECT_EQ(page->RatioText(), "100.000%");

    Find<QSpinBox>(&dialog, "lightSwitch")->setValue(70);
    ASSERT_TRUE(dialog.Apply());
    const CCameraData& door = m_dlg->SysData().GetCamera(0);
    const auto stored = m_dlg->MotionMasks().Mask(door);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->pixels, editor.Mask().pixels);
    EXPECT_EQ(m_dlg->MotionMasks().LightSwitch(door), 70);
    EXPECT_TRUE(m_notifier.m_shown.empty());

    // Cleared and applied: no mask file is left.
    Find<QPushButton>(&dialog, "maskClear")->click();
    EXPECT_FALSE(editor.HasMask());
    ASSERT_TRUE(dialog.Apply());
    EXPECT_EQ(m_dlg->MotionMasks().Mask(door), nullptr);
    EXPECT_FALSE(std::filesystem::exists(CCameraMaskFiles(m_folder.string()).MaskPath(door)));
    dialog.reject();
}

TEST_F(MaskEditorTest, AMirroredPreviewMapsTheDragBackToThePictureAsTheCameraDeliversIt) {
    CCameraData door = DemoCamera("Door", 1);
    door.m_viewType = kViewTopDownMirror;
    Make({door});
    CCameraSettingsDialog dialog(*m_dlg, 0, nullptr);
    dialog.show();
    dialog.OpenPage(kMsgCameraSettingsMotion);
    auto* page = dynamic_cast<CCameraMotionPage*>(dialog.CurrentPage());
    ASSERT_NE(page, nullptr);
    DisplayTick();
    page->PreviewTick();
    // The top-left corner as shown is the camera's bottom-right corner.
    CMaskEditor& editor = page->MaskEditor();
    // (QTest takes a null point for the widget's centre.)
    QTest::mousePress(&editor, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(&editor, Qt::LeftButton, {}, QPoint(49, 49));
    const SMaskImage& mask = editor.Mask();
    ASSERT_TRUE(mask.IsValid());
    EXPECT_EQ(Ignored(mask), 10 * 10);
    EXPECT_EQ(mask.pixels[static_cast<std::size_t>(47) * 64 + 63], SMaskImage::kIgnored);
    EXPECT_EQ(mask.pixels[0], SMaskImage::kExamined);
    dialog.reject();
}

} // namespace
