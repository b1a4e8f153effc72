#include "config/SysDataFile.h"
#include "ui/CameraArea.h"
#include "ui/CameraView.h"
#include "ui/UiFixture.h"
#include "ui/ViewPicture.h"
#include "ui/ViewSelectionDialog.h"
#include "ui/WindowControls.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QEnterEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kW = 160;
constexpr int kH = 120;
constexpr int kBlock = 30;
constexpr uint8_t kGround = 100;

// A grey picture with a white square whose left edge the test moves; the
// square takes stored rows 29..58, which a viewer sees as rows 61..90 of an
// upright picture.
constexpr int kBlockRow = 29;

void DrawScene(uint8_t* frame, int blockX) {
    std::memset(frame, kGround, static_cast<std::size_t>(kW) * kH * 3);
    for (int row = kBlockRow; row < kBlockRow + kBlock; ++row) {
        std::memset(frame + (static_cast<std::size_t>(row) * kW + blockX) * 3, 255, kBlock * 3);
    }
}

class CMovingBlockSource : public CCaptureSource {
public:
    explicit CMovingBlockSource(const std::atomic<int>& blockX) : m_blockX(blockX) {}
    int Open(const std::string&) override {
        SetSize({kW, kH});
        SetOpened(1);
        return 1;
    }
    int GrabFrameWithSize(uint8_t* buffer, std::size_t bytes, SFrameSize& size) override {
        size = {kW, kH};
        if (!IsOpened() || bytes < size.Bytes()) {
            return 0;
        }
        DrawScene(buffer, m_blockX.load());
        return 1;
    }
    void Close() override { SetOpened(0); }

private:
    const std::atomic<int>& m_blockX;
};

std::vector<uint8_t> Scene(int blockX) {
    std::vector<uint8_t> frame(static_cast<std::size_t>(kW) * kH * 3);
    DrawScene(frame.data(), blockX);
    return frame;
}

// The picture's colour at frame pixel (x, row as a viewer counts from the
// top), wherever the picture was scaled to.
QColor At(const QImage& picture, int x, int viewerRow) {
    return picture.pixelColor((2 * x + 1) * picture.width() / (2 * kW),
                              (2 * viewerRow + 1) * picture.height() / (2 * kH));
}

TEST(ViewPictureTest, AMotionViewDiffersFromThePlainOneOnlyWhereThePictureMoved) {
    struct SCase {
        int viewType;
        int raisedChannel; // 0 none: the view shows the plain picture
    };
    // Green for indoor, red outlines for outdoor; birdview is shown as is.
    const SCase cases[] = {{kViewIndoor, 1}, {kViewOutdoor, 2}, {kViewBirdview, 0}};
    const int from = 20;
    const int to = 100;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.viewType);
        CViewPicture plain;
        CViewPicture highlighted;
        for (int blockX : {from, to}) {
            const std::vector<uint8_t> frame = Scene(blockX);
            plain.Take(frame.data(), {kW, kH}, kViewNormal, QSize(kW, kH));
            plain.Finish();
            highlighted.Take(frame.data(), {kW, kH}, c.viewType, QSize(kW, kH));
            highlighted.Finish();
        }
        const QImage& a = plain.Picture();
        const QImage& b = highlighted.Picture();
        ASSERT_EQ(a.size(), QSize(kW, kH));
        ASSERT_EQ(b.size(), a.size());
        const int top = kH - (kBlockRow + kBlock);
        int differing = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const QColor p = a.pixelColor(x, y);
                const QColor h = b.pixelColor(x, y);
                if (p == h) {
                    continue;
                }
                ++differing;
                // Only where the square was or is now, give or take the
                // one-pixel reach of the filters.
                const bool moved =
                    y >= top - 1 && y <= top + kBlock &&
                    ((x >= from - 1 && x <= from + kBlock) || (x >= to - 1 && x <= to + kBlock));
                ASSERT_TRUE(moved) << x << "," << y;
                const int raised[] = {h.blue() - p.blue(), h.green() - p.green(),
                                      h.red() - p.red()};
                ASSERT_GT(raised[c.raisedChannel], 0) << x << "," << y;
            }
        }
        if (c.raisedChannel == 0) {
            EXPECT_EQ(differing, 0);
        } else {
            EXPECT_GT(differing, 2 * kBlock);
        }
    }
    // Indoor: where the square left, the ground shows bright green.
    CViewPicture indoor;
    for (int blockX : {from, to}) {
        const std::vector<uint8_t> frame = Scene(blockX);
        indoor.Take(frame.data(), {kW, kH}, kViewIndoor, QSize(kW, kH));
        indoor.Finish();
    }
    EXPECT_EQ(At(indoor.Picture(), from + kBlock / 2, kH - kBlockRow - kBlock / 2),
              QColor(kGround, 255, kGround));
}

class CameraViewTypeTest : public UiFixture {
protected:
    void MakeWithBlock() {
        m_sourceMaker = [this] { return std::make_unique<CMovingBlockSource>(m_blockX); };
        StoreConfig([](CSysData& sys) { sys.AddCamera(Camera("Door", 0)); });
        Make({1280, 1024}, true);
        DisplayTick();
    }
    CCameraView* View() const { return m_window->Area()->Views()[0]; }
    int StoredViewType() {
        CSysDataFile file(m_folder.string(), false);
        EXPECT_EQ(file.Load(), 1);
        return file.m_sysData.GetCameraCount() > 0 ? file.m_sysData.GetCamera(0).m_viewType : -1;
    }

    std::atomic<int> m_blockX{20};
};

TEST_F(CameraViewTypeTest, AViewTypeButtonStoresTheTypeAtOnceAndTheViewDrawsIt) {
    MakeWithBlock();
    CCameraView* view = View();
    const struct {
        int viewType;
        const char* tip;
    } tips[] = {{0, "Display the normal preview"},
                {1, "Display the upside down preview"},
                {2, "Display the mirror preview(leftside right)"},
                {3, "Display the indoor motion detection view"},
                {4, "Display the outdoor motion detection view"},
                {5, "Display the birdview motion detection view"}};
    for (const auto& t : tips) {
        ASSERT_NE(view->ViewTypeButton(t.viewType), nullptr) << t.viewType;
        EXPECT_EQ(view->ViewTypeButton(t.viewType)->toolTip(), t.tip);
    }
    EXPECT_TRUE(view->ViewTypeButton(0)->isChecked());
    // Square at viewer rows 61..90: (35, 75) is on it, (35, 44) is not.
    EXPECT_EQ(At(view->Picture(), 35, 75).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(At(view->Picture(), 35, 44).rgb(), QColor(kGround, kGround, kGround).rgb());

    view->ViewTypeButton(1)->click();
    EXPECT_EQ(m_dlg->SysData().GetCamera(0).m_viewType, 1);
    EXPECT_EQ(StoredViewType(), 1);
    EXPECT_TRUE(view->ViewTypeButton(1)->isChecked());
    EXPECT_FALSE(view->ViewTypeButton(0)->isChecked());
    // Redrawn upside down before the camera's next frame.
    EXPECT_EQ(At(view->Picture(), 35, 44).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(At(view->Picture(), 35, 75).rgb(), QColor(kGround, kGround, kGround).rgb());

    // Indoor: the square moves away, and where it was shows green.
    view->ViewTypeButton(3)->click();
    EXPECT_EQ(StoredViewType(), 3);
    m_blockX = 100;
    DisplayTick();
    EXPECT_EQ(At(view->Picture(), 35, 75).rgb(), QColor(kGround, 255, kGround).rgb());
    EXPECT_EQ(At(view->Picture(), 70, 20).rgb(), QColor(kGround, kGround, kGround).rgb());

    // A click on the checked button keeps the type.
    view->ViewTypeButton(3)->click();
    EXPECT_TRUE(view->ViewTypeButton(3)->isChecked());
    EXPECT_EQ(StoredViewType(), 3);
}

// When a menu showed as a popup: while `act` ran (in a nested loop), after
// it returned (from the event loop), or never.
enum class EMenuShown { Never, During, After };

// Runs `act` and tells when `menu` showed; the menu is closed again. The
// bound only ends a test whose menu never comes.
EMenuShown OpensMenu(QMenu* menu, const std::function<void()>& act) {
    EMenuShown shown = EMenuShown::Never;
    bool acting = true;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (menu->isVisible() && QApplication::activePopupWidget() == menu) {
            shown = acting ? EMenuShown::During : EMenuShown::After;
            menu->close();
        }
    });
    look.start();
    act();
    acting = false;
    ProcessEventsUntil([&] { return shown != EMenuShown::Never; }, 2000);
    return shown;
}

QAccessibleActionInterface* Actions(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->actionInterface() : nullptr;
}

TEST_F(CameraViewTypeTest, EveryPartOfTheWindowOnScreenHasAnAccessibleName) {
    MakeWithBlock();
    // With the pointer over the view, its view-type buttons are shown too.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(View(), &enter);
    ASSERT_TRUE(View()->ViewTypeButtons()->isVisibleTo(m_window.get()));
    for (QWidget* widget : m_window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(m_window.get())) {
            continue;
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << widget->metaObject()->className() << " " << widget->toolTip().toStdString();
    }
}

TEST_F(CameraViewTypeTest, AccessibleActionsDoWhatAClickDoes) {
    MakeWithBlock();
    QToolButton* menuButton = m_window->Controls()->MenuButton();
    QAccessibleActionInterface* menuActions = Actions(menuButton);
    ASSERT_NE(menuActions, nullptr);
    ASSERT_TRUE(menuActions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    EXPECT_TRUE(menuActions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The actions open it as a click does, once they have returned: a screen
    // reader is not kept waiting until the menu closes.
    for (const QString& action : {QAccessibleActionInterface::showMenuAction(),
                                  QAccessibleActionInterface::pressAction()}) {
        EXPECT_EQ(OpensMenu(menuButton->menu(), [&] { menuActions->doAction(action); }),
                  EMenuShown::After)
            << action.toStdString();
    }
    EXPECT_NE(OpensMenu(menuButton->menu(), [&] { menuButton->click(); }), EMenuShown::Never);

    // A view-type button's Toggle stores the type as a click does.
    QAccessibleActionInterface* topDown = Actions(View()->ViewTypeButton(1));
    ASSERT_NE(topDown, nullptr);
    topDown->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(StoredViewType(), 1);

    // So does the record button's: it starts recording.
    Actions(View()->RecordButton())->doAction(QAccessibleActionInterface::toggleAction());
    Settle();
    EXPECT_TRUE(m_dlg->Recording().IsRunning(EVideoKind::Video, 0));
    Actions(View()->RecordButton())->doAction(QAccessibleActionInterface::toggleAction());
    Settle();
    EXPECT_FALSE(m_dlg->Recording().IsRunning(EVideoKind::Video, 0));

    // A view-mode button's Toggle switches the view.
    m_dlg->Loop().Post(kMsgViewSelection);
    Settle();
    auto* dialog = static_cast<CViewSelectionDialog*>(m_window->ViewSelectionDialog());
    ASSERT_NE(dialog, nullptr);
    QPushButton* four = dialog->Button(2208);
    ASSERT_EQ(four->text(), "4 Camera [800*600]");
    Actions(four)->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(m_dlg->ViewModes().CurrentName(), "mult800-4");
    EXPECT_EQ(m_window->Area()->Views().size(), 4u);
    EXPECT_TRUE(four->isChecked());
    EXPECT_FALSE(dialog->Button(2200)->isChecked());
    // Toggling the current mode's button off keeps the mode, and its mark.
    Actions(four)->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(m_dlg->ViewModes().CurrentName(), "mult800-4");
    EXPECT_TRUE(four->isChecked());
}

} // namespace
