#include "forms/CameraManagerOrder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

class CameraManagerTest : public ::testing::Test {
protected:
    CameraManagerTest() {
        for (const char* name : {"A", "B", "C"}) {
            CCameraData camera;
            camera.m_name = name;
            camera.m_type = "webcam";
            m_sys.AddCamera(camera);
        }
    }

    std::vector<std::string> TableNames() const {
        std::vector<std::string> names;
        for (const CCameraData& camera : m_sys.m_cameras) {
            names.push_back(camera.m_name);
        }
        return names;
    }

    std::vector<std::string> ShownNames(const CCameraManagerOrder& order) const {
        std::vector<std::string> names;
        for (int row = 0; row < order.RowCount(); ++row) {
            names.push_back(order.RowTexts(m_sys, row)[1]);
        }
        return names;
    }

    CSysData m_sys;
};

} // namespace

TEST_F(CameraManagerTest, UpOnTheFirstRowWrapsAndCloseStoresTheOrder) {
    CCameraManagerOrder order(m_sys);
    EXPECT_THAT(order.Order(), ElementsAre(0, 1, 2));
    EXPECT_EQ(order.Up(0), 2);
    EXPECT_THAT(ShownNames(order), ElementsAre("C", "B", "A"));
    // The table itself changes only on close.
    EXPECT_THAT(TableNames(), ElementsAre("A", "B", "C"));
    order.Close(m_sys);
    EXPECT_THAT(TableNames(), ElementsAre("C", "B", "A"));
}

TEST_F(CameraManagerTest, MovesSwapWithTheNeighbour) {
    struct SCase {
        bool up;
        int row;
        int newRow;
        std::vector<int> order;
    };
    const SCase cases[] = {
        {true, 0, 2, {2, 1, 0}},   {true, 1, 0, {1, 0, 2}},   {true, 2, 1, {0, 2, 1}},
        {false, 0, 1, {1, 0, 2}},  {false, 1, 2, {0, 2, 1}},  {false, 2, 0, {2, 1, 0}},
        {true, -1, -1, {0, 1, 2}}, {false, 3, -1, {0, 1, 2}},
    };
    for (const SCase& c : cases) {
        CCameraManagerOrder order(m_sys);
        EXPECT_EQ(c.up ? order.Up(c.row) : order.Down(c.row), c.newRow) << c.up << c.row;
        EXPECT_EQ(order.Order(), c.order) << c.up << c.row;
    }

    CSysData one;
    one.AddCamera(CCameraData());
    CCameraManagerOrder single(one);
    EXPECT_EQ(single.Up(0), 0);
    EXPECT_EQ(single.Down(0), 0);
    CCameraManagerOrder none{CSysData()};
    EXPECT_EQ(none.Up(0), -1);
}

TEST_F(CameraManagerTest, DeleteRemovesTheCameraShownInTheRow) {
    CCameraManagerOrder order(m_sys);
    order.Up(0);   // C, B, A
    order.Down(0); // B, C, A
    ASSERT_THAT(ShownNames(order), ElementsAre("B", "C", "A"));

    int selection = 99;
    EXPECT_EQ(order.Delete(m_sys, 1, &selection), 2);
    EXPECT_EQ(selection, 0);
    EXPECT_THAT(TableNames(), ElementsAre("A", "B"));
    EXPECT_THAT(order.Order(), ElementsAre(1, 0));
    EXPECT_THAT(ShownNames(order), ElementsAre("B", "A"));

    order.Close(m_sys);
    EXPECT_THAT(TableNames(), ElementsAre("B", "A"));
}

TEST_F(CameraManagerTest, DeleteMovesTheSelectionUp) {
    CCameraManagerOrder order(m_sys);
    int selection = 99;
    EXPECT_EQ(order.Delete(m_sys, 2, &selection), 2);
    EXPECT_EQ(selection, 1);
    EXPECT_EQ(order.Delete(m_sys, 0, &selection), 0);
    EXPECT_EQ(selection, 0);
    EXPECT_THAT(ShownNames(order), ElementsAre("B"));
    EXPECT_EQ(order.Delete(m_sys, 0, &selection), 0);
    EXPECT_EQ(selection, -1);
    EXPECT_EQ(m_sys.GetCameraCount(), 0);

    EXPECT_EQ(order.Delete(m_sys, 0, &selection), -1);
    EXPECT_EQ(order.Delete(m_sys, -1, nullptr), -1);
}

TEST_F(CameraManagerTest, AddedCamerasJoinTheEnd) {
    CCameraManagerOrder order(m_sys);
    order.Up(0);
    CCameraData camera;
    camera.m_name = "D";
    m_sys.AddCamera(camera);
    order.CamerasAdded(m_sys);
    EXPECT_THAT(order.Order(), ElementsAre(2, 1, 0, 3));
    order.Close(m_sys);
    EXPECT_THAT(TableNames(), ElementsAre("C", "B", "A", "D"));
}

// Cameras added to the table behind the list's back are kept, not dropped.
TEST_F(CameraManagerTest, CloseKeepsCamerasTheListDoesNotHold) {
    CCameraManagerOrder order(m_sys);
    order.Down(0); // B, A, C
    CCameraData camera;
    camera.m_name = "D";
    m_sys.AddCamera(camera);
    order.Close(m_sys);
    EXPECT_THAT(TableNames(), ElementsAre("B", "A", "C", "D"));
}

TEST_F(CameraManagerTest, RowTexts) {
    m_sys.m_cameras[0].m_deviceName = "USB Cam";
    m_sys.m_cameras[0].m_ipUrl = "unused";
    m_sys.m_cameras[0].m_createdTime = "2009-03-07 08:05";
    m_sys.m_cameras[1].m_type = "ipcamera";
    m_sys.m_cameras[1].m_ipUrl = "http://10.0.0.5/image.jpg";
    m_sys.m_cameras[1].m_enabled = 0;
    m_sys.m_cameras[1].m_status = "Not Found";
    m_sys.m_cameras[2].m_enabled = 2;

    CCameraManagerOrder order(m_sys);
    order.Down(0); // B, A, C
    EXPECT_THAT(
        order.RowTexts(m_sys, 0),
        ElementsAre("1", "B", "ipcamera", "http://10.0.0.5/image.jpg", "No", "Not Found", ""));
    EXPECT_THAT(order.RowTexts(m_sys, 1),
                ElementsAre("2", "A", "webcam", "USB Cam", "Yes", "Available", "2009-03-07 08:05"));
    EXPECT_EQ(order.RowTexts(m_sys, 2)[4], "No");
    EXPECT_TRUE(order.RowTexts(m_sys, 3).empty());
    EXPECT_EQ(order.CameraAt(0), 1);
    EXPECT_EQ(order.CameraAt(3), -1);

    m_sys.m_cameras[1].m_ipUrl = "rtsp://admin:secret@10.0.0.5/live";
    EXPECT_EQ(order.RowTexts(m_sys, 0)[3], "rtsp://***@10.0.0.5/live");

    std::vector<std::string> titles;
    std::vector<int> widths;
    for (const SCameraManagerColumn& column : CCameraManagerOrder::Columns()) {
        titles.push_back(column.title);
        widths.push_back(column.width);
    }
    EXPECT_THAT(titles, ElementsAre("No.", "Camera Name", "Type", "Detail Information", "View",
                                    "Status", "Created Time"));
    EXPECT_THAT(widths, ElementsAre(30, 100, 60, 220, 70, 80, 120));
    EXPECT_EQ(CCameraManagerOrder::DeleteQuestion(), "Do you want to delete this camera?");
}
