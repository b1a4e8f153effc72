#include "forms/CodecChoice.h"

#include "config/CameraData.h"
#include "config/FourCC.h"

#include <gtest/gtest.h>

namespace {

const SClassId kWmv9{0x96B57CDD, 0x8966, 0x410C, {0xBB, 0x1F, 0xC9, 0x7E, 0xEA, 0x76, 0x5C, 0x04}};

TEST(CodecChoiceTest, TheChoiceSelectsTheStoredCodecAndWritesTheResultBack) {
    const std::vector<SCodecInfo> codecs = {
        {"Microsoft Video 1", "MSVC", MakeFourCC("vidc"), MakeFourCC("MSVC"), "msvideo1"},
        {"Motion JPEG", "MJPG", MakeFourCC("vidc"), MakeFourCC("MJPG"), "mjpeg"},
        {"Motion JPEG", "MJPG", MakeFourCC("vidc"), MakeFourCC("MJPG"), "mjpeg"},
    };
    CCameraData camera;
    camera.m_codecName = "Motion JPEG";
    CCodecChoice choice;
    choice.Open(camera, codecs);
    EXPECT_EQ(choice.SelectedRow(), 1) << "the first of two equal descriptions";
    EXPECT_EQ(choice.CurrentName(), "Motion JPEG");

    camera.m_codecName = "motion jpeg";
    choice.Open(camera, codecs);
    EXPECT_EQ(choice.SelectedRow(), -1) << "names match exactly";
    EXPECT_FALSE(choice.Confirm()) << "OK without a row keeps the dialog open";
    choice.Choose(0);
    EXPECT_EQ(choice.CurrentName(), "Microsoft Video 1");
    ASSERT_TRUE(choice.Confirm());
    choice.ApplyTo(camera);
    EXPECT_EQ(camera.m_codecName, "Microsoft Video 1");
    EXPECT_EQ(camera.m_isDmo, 0);

    // A record naming a media-object encoder keeps it until a row is clicked.
    camera.m_codecName = "Windows Media Video 9";
    camera.m_isDmo = 1;
    camera.m_dmoClsid = kWmv9;
    choice.Open(camera, codecs);
    EXPECT_TRUE(choice.IsDmo());
    EXPECT_EQ(choice.DmoClassId(), kWmv9);
    choice.Choose(1);
    EXPECT_FALSE(choice.IsDmo());
    ASSERT_TRUE(choice.Confirm());
    choice.ApplyTo(camera);
    EXPECT_EQ(camera.m_isDmo, 0);
    EXPECT_EQ(camera.m_dmoClsid, SClassId{});
    EXPECT_EQ(camera.m_codecName, "Motion JPEG");
}

} // namespace
