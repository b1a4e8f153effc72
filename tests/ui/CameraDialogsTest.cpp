// The camera manager and the add-camera wizard in the real window, offscreen,
// over Demo Camera devices; their boxes and questions go to a notifier the
// test answers. A network camera is played by an HTTP server on loopback.
#include "app/CameraSettingsCheck.h"
#include "app/MainDlg.h"
#include "app/Messages.h"
#include "base/Clock.h"
#include "media/GuiApplication.h"
#include "support/DemoCamera.h"
#include "support/ManualTickPacer.h"
#include "support/TestHttpServer.h"
#include "support/TestJpeg.h"
#include "ui/AddCameraWizardDialog.h"
#include "ui/CameraManagerDialog.h"
#include "ui/DevicePreviewDialog.h"
#include "ui/MainWindow.h"
#include "ui/QtLoopAdapter.h"
#include "ui/UiFixture.h"
#include "ui/UiTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

QString DemoDisplayName(int scene) {
    return scene == 1 ? QString("Demo Camera") : QString("Demo Camera[%1]").arg(scene);
}

// Records every box and question; questions take the answers queued, else no.
class CAnsweringNotifier : public CUserNotifier {
public:
    void Show(const std::string& title, const std::string& text, EIcon) override {
        m_shown.push_back(title + ": " + text);
    }
    bool Ask(const std::string& title, const std::string& text, bool) override {
        m_asked.push_back(title + ": " + text);
        if (m_answers.empty()) {
            return false;
        }
        const bool answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    std::vector<std::string> m_shown;
    std::vector<std::string> m_asked;
    std::deque<bool> m_answers;
};

class CameraDialogsTest : public UiFixture {
protected:
    CameraDialogsTest() { m_clock.SetLocal(2026, 3, 5, 9, 7, 2); }
    ~CameraDialogsTest() override { Shutdown(); }

    CUserNotifier& Notifier() override { return m_notifier; }

    // Stores the cameras (alerts off), then makes the controller and its window.
    void Make(const std::vector<CCameraData>& cameras) {
        {
            CSysDataFile file(m_folder.string(), false);
            for (CCameraData camera : cameras) {
                camera.m_motionSound = 0;
                camera.m_motionSnapshot = 0;
                file.m_sysData.AddCamera(camera);
            }
            // No welcome dialog over the window.
            file.m_sysData.m_general.m_showWelcome = 0;
            ASSERT_EQ(file.Store(), 1);
        }
        UiFixture::Make();
    }

    CCameraManagerDialog* OpenManager() {
        m_dlg->Loop().Post(kMsgCameraManager);
        Settle();
        return dynamic_cast<CCameraManagerDialog*>(m_window->CameraManager());
    }

    CAddCameraWizardDialog* OpenWizard() {
        m_dlg->Loop().Post(kMsgAddCameraWizard);
        Settle();
        return dynamic_cast<CAddCameraWizardDialog*>(m_window->AddCameraWizard());
    }

    static QString Cell(const CCameraManagerDialog& manager, int row, int column) {
        const QAbstractItemModel* model = manager.Table()->model();
        return model->data(model->index(row, column)).toString();
    }
    // The "Camera Name" column, top to bottom.
    static QStringList Names(const CCameraManagerDialog& manager) {
        QStringList names;
        for (int row = 0; row < manager.Table()->model()->rowCount(); ++row) {
            names << Cell(manager, row, 1);
        }
        return names;
    }

    std::vector<std::string> StoredNames() const {
        CSysDataFile file(m_folder.string(), false);
        EXPECT_EQ(file.Load(), 1);
        std::vector<std::string> names;
        for (const CCameraData& camera : file.m_sysData.m_cameras) {
            names.push_back(camera.m_name);
        }
        return names;
    }

    // Chooses the device row of the wizard's list by its text.
    static void ChooseDevice(CAddCameraWizardDialog& wizard, const QString& text) {
        const auto found = wizard.DeviceList()->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        wizard.DeviceList()->setCurrentItem(found.first());
    }

    CAnsweringNotifier m_notifier;
};

// A camera on Demo Camera `scene`, named as the scan names the device.
CCameraData Demo(const std::string& name, int scene) {
    CCameraData camera = DemoCamera(name, scene);
    camera.m_deviceDisplayName = DemoDisplayName(scene).toStdString();
    return camera;
}

CCameraData Created(CCameraData camera, const std::string& when) {
    camera.m_createdTime = when;
    return camera;
}

} // namespace

TEST_F(CameraDialogsTest, TheManagerMovesAndDeletesAfterAskingAndCloseStoresTheShownOrder) {
    Make({Created(Demo("Door", 1), "2026-03-01 08:05"), Demo("Porch", 2), Demo("Shed", 3)});
    CCameraManagerDialog* manager = OpenManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->windowTitle(), "Camera Manager");
    ASSERT_EQ(manager->Table()->model()->columnCount(), 7);
    const QStringList first = {Cell(*manager, 0, 0), Cell(*manager, 0, 1), Cell(*manager, 0, 2),
                               Cell(*manager, 0, 4), Cell(*manager, 0, 5), Cell(*manager, 0, 6)};
    EXPECT_EQ(first, (QStringList{"1", "Door", "webcam", "Yes", "Available", "2026-03-01 08:05"}));
    EXPECT_EQ(manager->Table()->columnWidth(3), 220);
    // Opening it again raises the same one.
    m_dlg->Loop().Post(kMsgCameraManager);
    Settle();
    EXPECT_EQ(m_window->CameraManager(), manager);

    // "Up" on the first row moves its camera to the bottom; "Down" on the
    // last row to the top; the moved camera stays selected.
    manager->SelectRow(0);
    manager->Up();
    EXPECT_EQ(Names(*manager), (QStringList{"Shed", "Porch", "Door"}));
    EXPECT_EQ(manager->SelectedRow(), 2);
    manager->Down();
    EXPECT_EQ(Names(*manager), (QStringList{"Door", "Porch", "Shed"}));
    manager->Down();
    EXPECT_EQ(Names(*manager), (QStringList{"Porch", "Door", "Shed"}));
    EXPECT_EQ(manager->SelectedRow(), 1);
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Door", "Porch", "Shed"}))
        << "moves wait for Close";

    // "Delete" asks; Cancel keeps the camera. The Delete key asks too.
    manager->SelectRow(2);
    manager->Delete();
    QTest::keyClick(manager->Table(), Qt::Key_Delete);
    EXPECT_EQ(m_notifier.m_asked,
              (std::vector<std::string>(2, "Corvane Webcam Message: Do you want to delete this "
                                           "camera?")));
    EXPECT_EQ(Names(*manager), (QStringList{"Porch", "Door", "Shed"}));

    // OK removes the camera of that row at once, from the table and the
    // file; the selection goes to the row above.
    m_notifier.m_answers = {true};
    manager->Delete();
    EXPECT_EQ(Names(*manager), (QStringList{"Porch", "Door"}));
    EXPECT_EQ(Cell(*manager, 1, 0), "2");
    EXPECT_EQ(manager->SelectedRow(), 1);
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Door", "Porch"}));
    EXPECT_EQ(m_dlg->SlotCameras().CameraAt(2), -1);

    // "Close" stores the shown order; the slots follow it.
    QTest::keyClick(manager, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(m_window->CameraManager(), nullptr);
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Porch", "Door"}));
    EXPECT_EQ(m_dlg->SysData().GetCamera(0).m_name, "Porch");
    EXPECT_EQ(m_dlg->Cameras().DeviceForCamera(0), 1) << "Porch keeps Demo Camera 2";
}

TEST_F(CameraDialogsTest, EditOpensTheSelectedCamerasSettingsAndTheListShowsTheResult) {
    Make({Demo("Door", 1), Demo("Porch", 2)});
    CCameraManagerDialog* manager = OpenManager();
    ASSERT_NE(manager, nullptr);
    // The first row is selected on opening: Up moves Door to the bottom.
    manager->Up();
    manager->SelectRow(1);
    std::vector<int> edited;
    manager->SetEdit([&](int camera) {
        edited.push_back(camera);
        CCameraData record = m_dlg->SysData().GetCamera(camera);
        record.m_name = "Front Door";
        EXPECT_EQ(m_dlg->ApplyCameraSettings(camera, record), "");
    });
    manager->Edit();
    // Row 1 shows Door after the Up above.
    EXPECT_EQ(edited, std::vector<int>{0});
    EXPECT_EQ(Cell(*manager, 1, 1), "Front Door");
    // Nothing selected: Edit, Delete, Up and Down are off.
    manager->SelectRow(-1);
    for (QPushButton* button : manager->findChildren<QPushButton*>()) {
        const QString name = button->accessibleName();
        if (name == "Edit" || name == "Delete" || name == "Up" || name == "Down") {
            EXPECT_FALSE(button->isEnabled()) << name.toStdString();
        }
    }
}

TEST_F(CameraDialogsTest, AddRunsTheWizardOnADeviceAndTheNewCameraIsListedCurrentAndLive) {
    Make({Demo("Door", 1)});
    CCameraManagerDialog* manager = OpenManager();
    ASSERT_NE(manager, nullptr);
    manager->Add();
    Settle();
    auto* wizard = dynamic_cast<CAddCameraWizardDialog*>(m_window->AddCameraWizard());
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->UsedBy()->text(), "Demo Camera is used by Door");
    EXPECT_EQ(wizard->DeviceList()->findItems("Demo Camera", Qt::MatchExactly).size(), 0);
    wizard->ShareDevices()->setChecked(true);
    EXPECT_EQ(wizard->DeviceList()->findItems("Demo Camera", Qt::MatchExactly).size(), 1);
    ChooseDevice(*wizard, "Demo Camera[3]");
    wizard->Next();
    ASSERT_EQ(wizard->Page(), CAddCameraWizard::kPreviewPage);
    // The device's live picture.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        DisplayTick();
        wizard->RefreshPreview();
        return wizard->ShowsPicture();
    }));
    wizard->ViewTypeButton(6)->click();
    wizard->Next();
    EXPECT_EQ(wizard->NameEdit()->text(), "Demo Camera[3]");
    wizard->NameEdit()->setText("Garden");
    wizard->Next();
    wizard->Next();
    ASSERT_EQ(wizard->Page(), CAddCameraWizard::kSummaryPage);
    EXPECT_EQ(wizard->NextButton()->accessibleName(), "Finish");
    EXPECT_EQ(wizard->SummaryText(0), "Demo Camera[3]");
    EXPECT_EQ(wizard->SummaryText(1), "Garden");
    EXPECT_EQ(wizard->SummaryText(2), "Default setting");
    EXPECT_EQ(wizard->SummaryText(3), "TopDown Mirror");
    wizard->Next();
    Settle();

    EXPECT_EQ(m_window->AddCameraWizard(), nullptr);
    EXPECT_EQ(Names(*manager), (QStringList{"Door", "Garden"}));
    EXPECT_EQ(manager->SelectedRow(), 1);
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Door", "Garden"}));
    const CCameraData& garden = m_dlg->SysData().GetCamera(1);
    EXPECT_EQ(garden.m_viewType, 6);
    EXPECT_TRUE(garden.IsAvailable());
    EXPECT_EQ(m_dlg->View().CurrentSlot(), 1);
    const int device = m_dlg->Cameras().DeviceForCamera(1);
    ASSERT_EQ(device, 2);
    EXPECT_TRUE(m_dlg->Devices().Source(device)->IsOpened());
    EXPECT_TRUE(m_dlg->Devices().IsRefreshed(device)) << "the preview's end left it shown";
}

TEST_F(CameraDialogsTest, EveryRefusalOfTheWizardIsShownAndItsPageStays) {
    Make({Demo("Door", 1)});
    CAddCameraWizardDialog* wizard = OpenWizard();
    ASSERT_NE(wizard, nullptr);
    wizard->DeviceList()->clearSelection();
    wizard->DeviceList()->setCurrentItem(nullptr);
    wizard->Next();
    ChooseDevice(*wizard, "Demo Camera[2]");
    wizard->Next();
    wizard->Next();
    ASSERT_EQ(wizard->Page(), CAddCameraWizard::kNamePage);
    wizard->NameEdit()->setText("   ");
    wizard->Next();
    wizard->NameEdit()->setText(" DOOR ");
    wizard->Next();
    EXPECT_EQ(wizard->Page(), CAddCameraWizard::kNamePage);
    // A network camera without an address.
    wizard->Previous();
    wizard->Previous();
    wizard->SourceTabs()->setCurrentIndex(1);
    wizard->Next();
    EXPECT_EQ(wizard->Page(), CAddCameraWizard::kDevicePage);
    EXPECT_EQ(m_notifier.m_shown,
              (std::vector<std::string>{
                  "Corvane Message: Please select one video device for the new camera.",
                  "Warning Message: The camera name cannot be empty.",
                  "Warning Message: One camera already uses the same name.",
                  "Corvane Message: Please enter the address of the network camera."}));

    // "Cancel" asks; No keeps the wizard, Yes closes it.
    wizard->reject();
    Settle();
    ASSERT_EQ(m_window->AddCameraWizard(), wizard);
    m_notifier.m_answers = {true};
    QTest::keyClick(wizard, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(m_window->AddCameraWizard(), nullptr);
    EXPECT_EQ(m_notifier.m_asked,
              (std::vector<std::string>(
                  2, "Corvane Webcam Message: Do you want to cancel the new camera wizard?")));
    EXPECT_EQ(StoredNames(), std::vector<std::string>{"Door"});
}

TEST_F(CameraDialogsTest, AFullTableRefusesTheWizardBeforeItOpens) {
    std::vector<CCameraData> cameras;
    for (int i = 0; i < 64; ++i) {
        CCameraData camera = Demo("cam" + std::to_string(i), 1);
        camera.m_enabled = 0;
        cameras.push_back(camera);
    }
    Make(cameras);
    EXPECT_EQ(OpenWizard(), nullptr);
    EXPECT_EQ(m_notifier.m_shown,
              (std::vector<std::string>{
                  "Warning Message: Fail to add the new camera.The camera manager already "
                  "contains 64 cameras.It is full. Please delete the unnecessary cameras from the "
                  "camera manager first."}));
}

TEST_F(CameraDialogsTest, ANetworkCameraIsPreviewedAddedStoredAndDeliversFrames) {
    const JpegBytes jpeg = QuadrantJpeg(64, 48);
    CTestHttpServer server([&](const std::string&, int) {
        return STestReply(
            TestHttpOk(std::string(jpeg.begin(), jpeg.end()), "Content-Type: image/jpeg\r\n"));
    });
    const int refused = ClosedTestPort();
    Make({Demo("Door", 1)});
    CAddCameraWizardDialog* wizard = OpenWizard();
    ASSERT_NE(wizard, nullptr);
    wizard->SourceTabs()->setCurrentIndex(1);
    EXPECT_EQ(wizard->PasswordEdit()->echoMode(), QLineEdit::Password);

    // A camera that is not there: the preview says why, without the login.
    wizard->UrlEdit()->setText("http://admin:Se%63ret@127.0.0.1:" + QString::number(refused) +
                               "/snapshot.jpg");
    wizard->PortEdit()->setValue(refused);
    wizard->Next();
    ASSERT_EQ(wizard->Page(), CAddCameraWizard::kPreviewPage);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return !wizard->Picture()->text().startsWith("Connecting"); }));
    const std::string failure = wizard->Picture()->text().toStdString();
    EXPECT_FALSE(wizard->ShowsPicture());
    EXPECT_NE(failure.find("127.0.0.1"), std::string::npos) << failure;
    EXPECT_EQ(failure.find("Se%63ret"), std::string::npos) << failure;
    EXPECT_EQ(failure.find("admin"), std::string::npos) << failure;

    // The real camera: its first picture.
    wizard->Previous();
    const QString url = "http://127.0.0.1:" + QString::number(server.Port()) + "/snapshot.jpg";
    wizard->UrlEdit()->setText(url);
    wizard->PortEdit()->setValue(server.Port());
    wizard->UserEdit()->setText("viewer");
    wizard->PasswordEdit()->setText("pa55");
    wizard->Next();
    ASSERT_TRUE(ProcessEventsUntil([&] { return wizard->ShowsPicture(); }));
    wizard->Next();
    EXPECT_EQ(wizard->NameEdit()->text(), "127.0.0.1");
    wizard->NameEdit()->setText("Drive");
    wizard->Next();
    wizard->Next();
    EXPECT_EQ(wizard->SummaryText(0), url);
    wizard->Next();
    Settle();
    EXPECT_EQ(m_window->AddCameraWizard(), nullptr);

    // In the file as the wizard made it.
    CSysDataFile file(m_folder.string(), false);
    ASSERT_EQ(file.Load(), 1);
    ASSERT_EQ(file.m_sysData.GetCameraCount(), 2);
    const CCameraData& drive = file.m_sysData.GetCamera(1);
    EXPECT_EQ(drive.m_name, "Drive");
    EXPECT_EQ(drive.m_type, "ipcamera");
    EXPECT_EQ(drive.m_ipUrl, url.toStdString());
    EXPECT_EQ(drive.m_ipPort, server.Port());
    EXPECT_EQ(drive.m_ipUser, "viewer");
    EXPECT_EQ(drive.m_ipPassword, "pa55");
    EXPECT_EQ(drive.m_createdTime, "2026-03-05 09:07");

    // Current, and its frames reach its buffer.
    EXPECT_EQ(m_dlg->View().CurrentSlot(), 1);
    const int device = m_dlg->Cameras().DeviceForCamera(1);
    ASSERT_GE(device, m_dlg->Devices().Count());
    ASSERT_TRUE(ProcessEventsUntil([&] {
        DisplayTick();
        const CFrameBuffer* frame = m_dlg->Devices().FindCurrentFrame(device);
        return frame != nullptr && frame->Sequence() > 0;
    }));
}

TEST_F(CameraDialogsTest, AClosedWizardIsNotTouchedByALatePreview) {
    // A camera that takes the connection and never answers.
    CTestHttpServer silent([](const std::string&, int) { return STestReply("", true); });
    Make({Demo("Door", 1)});
    CAddCameraWizardDialog* wizard = OpenWizard();
    ASSERT_NE(wizard, nullptr);
    wizard->SourceTabs()->setCurrentIndex(1);
    wizard->UrlEdit()->setText("http://127.0.0.1:" + QString::number(silent.Port()) + "/a.jpg");
    wizard->PortEdit()->setValue(silent.Port());
    wizard->Next();
    ASSERT_TRUE(silent.WaitForRequests(1));
    m_notifier.m_answers = {true};
    wizard->reject();
    Settle();
    EXPECT_EQ(m_window->AddCameraWizard(), nullptr);
    // The window goes on working meanwhile.
    m_dlg->Loop().Post(kMsgCameraManager);
    Settle();
    EXPECT_NE(m_window->CameraManager(), nullptr);
}

TEST_F(CameraDialogsTest, TheDevicePreviewNamesTheCurrentDevice) {
    Make({Demo("Door", 1)});
    m_window->ShowDevicePreview();
    auto* preview = dynamic_cast<CDevicePreviewDialog*>(m_window->PreviewDialog());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->CurrentDeviceText().toStdString(), "Current Video Device:  Demo Camera");
    preview->Select(1);
    EXPECT_EQ(preview->CurrentDeviceText().toStdString(), "Current Video Device:  Demo Camera[2]");
    preview->close();
}
