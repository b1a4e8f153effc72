/*
 * Shows the camera's settings pages as tabs over one working copy, m_copy, taken from a table
 * camera by index or from a record the caller owns. Pages are loaded from the copy and saved into
 * it before Apply or Default. After a successful Apply each page is told Applied and is loaded
 * again. Leave goes to the page left on a tab change, and to every page in done and in the
 * destructor, so previews stop.
 */
#include "ui/CameraSettingsDialog.h"

#include "app/CameraSettingsCheck.h"
#include "app/MainDlg.h"
#include "app/Messages.h"
#include "ui/AlertTypePage.h"
#include "ui/CameraAlertPeriodPage.h"
#include "ui/CameraBasicPage.h"
#include "ui/CameraMotionPage.h"
#include "ui/CameraPage.h"
#include "ui/CameraSchedulerPage.h"
#include "ui/TextPage.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
constexpr const char* kCameraGoneText = "The camera is no longer in the camera manager.\n";
} // namespace

CCameraSettingsDialog::CCameraSettingsDialog(CMainDlg& dlg, int camera, QWidget* parent)
    : CCameraSettingsDialog(dlg, camera, nullptr, parent) {}

CCameraSettingsDialog::CCameraSettingsDialog(CMainDlg& dlg, CCameraData& record, QWidget* parent)
    : CCameraSettingsDialog(dlg, -1, &record, parent) {}

// A caller's record takes precedence and makes the camera index -1. If the index finds no camera,
// the copy keeps its default values.
CCameraSettingsDialog::CCameraSettingsDialog(CMainDlg& dlg, int camera, CCameraData* record,
                                             QWidget* parent)
    : QDialog(parent), m_dlg(dlg), m_camera(record ? -1 : camera), m_record(record) {
    if (m_record != nullptr) {
        m_copy = *m_record;
    } else if (const CCameraData* found = dlg.SysData().FindCamera(camera)) {
        m_copy = *found;
    }
    // The name the dialog opened with, used by CurrentIndex to find the camera again.
    m_openedName = m_copy.m_name;
    setObjectName("cameraSettings");
    setWindowTitle(QString("Camera Settings - %1").arg(QString::fromStdString(m_copy.m_name)));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setAccessibleName("Camera settings pages");
    layout->addWidget(m_tabs);

    // The tab order follows these calls. Each message id lets OpenPage select its page.
    AddPage(new CCameraBasicPage(this), kMsgCameraSettingsBasic);
    AddPage(new CCameraMotionPage(dlg, m_camera, this), kMsgCameraSettingsMotion);
    AddPage(new CAlertTypePage(dlg, this), kMsgCameraSettingsAlertType);
    AddPage(new CCameraAlertPeriodPage(this), kMsgCameraSettingsAlertPeriod);
    AddPage(new CCameraSchedulerPage(dlg, this), kMsgCameraSettingsScheduler);
    AddPage(new CTextPage(dlg, this), kMsgCameraSettingsText);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    QPushButton* reset = buttons->addButton("&Default", QDialogButtonBox::ResetRole);
    reset->setObjectName("defaultButton");
    reset->setAccessibleName("Default");
    reset->setToolTip("Return every setting of this camera to its default");
    // Keeps Enter from triggering Default or Apply; it goes to OK.
    reset->setAutoDefault(false);
    QPushButton* apply = buttons->button(QDialogButtonBox::Apply);
    apply->setObjectName("applyButton");
    apply->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // OK closes the dialog only when Apply succeeded; after a failed check the dialog stays
        // open with the edits.
        if (Apply()) {
            accept();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(reset, &QPushButton::clicked, this, [this] { ResetToDefaults(); });
    layout->addWidget(buttons);

    // A page with a live preview stops it when another tab is chosen.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // m_shownTab is the tab being left; an out-of-range value skips the Leave call.
        if (m_shownTab >= 0 && m_shownTab < static_cast<int>(m_pages.size()) &&
            m_shownTab != index) {
            m_pages[m_shownTab].page->Leave();
        }
        m_shownTab = index;
    });
    m_shownTab = m_tabs->currentIndex();
    LoadPages();
    resize(660, 540);
}

CCameraSettingsDialog::~CCameraSettingsDialog() {
    for (const SPage& page : m_pages) {
        page.page->Leave();
    }
}

void CCameraSettingsDialog::AddPage(ICameraPage* page, unsigned message) {
    // A page that is not also a widget cannot be a tab and is dropped.
    auto* widget = dynamic_cast<QWidget*>(page);
    if (widget == nullptr) {
        return;
    }
    m_pages.push_back({page, widget, message});
    m_tabs->addTab(widget, page->PageTitle());
    page->Load(m_copy);
}

bool CCameraSettingsDialog::OpenPage(unsigned message) {
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i].message == message) {
            m_tabs->setCurrentIndex(static_cast<int>(i));
            return true;
        }
    }
    // False when no page was added with that message.
    return false;
}

ICameraPage* CCameraSettingsDialog::CurrentPage() const {
    const int index = m_tabs->currentIndex();
    return index >= 0 && index < static_cast<int>(m_pages.size()) ? m_pages[index].page : nullptr;
}

void CCameraSettingsDialog::LoadPages() {
    for (const SPage& page : m_pages) {
        page.page->Load(m_copy);
    }
}

void CCameraSettingsDialog::SavePages() {
    for (const SPage& page : m_pages) {
        page.page->Save(m_copy);
    }
}

int CCameraSettingsDialog::CurrentIndex() const {
    const CSysData& sysData = m_dlg.SysData();
    const CCameraData* found = sysData.FindCamera(m_camera);
    // Fast path: the index still holds the camera with the opened name.
    if (found != nullptr && found->m_name == m_openedName) {
        return m_camera;
    }
    // Names are unique: a camera the manager moved is found by its name.
    for (int camera = 0; camera < sysData.GetCameraCount(); ++camera) {
        if (sysData.GetCamera(camera).m_name == m_openedName) {
            return camera;
        }
    }
    // -1 when no camera has the name; Apply then reports kCameraGoneText.
    return -1;
}

bool CCameraSettingsDialog::Apply() {
    SavePages();
    std::string problems;
    if (m_record != nullptr) {
        // Checks a copy, so on failure m_copy keeps exactly what the pages saved. On success it
        // takes the checked values.
        CCameraData checked = m_copy;
        problems = CheckCameraSettings(m_dlg.SysData(), -1, checked);
        if (problems.empty()) {
            m_copy = checked;
            *m_record = m_copy;
        }
    } else {
        const int camera = CurrentIndex();
        problems = camera < 0 ? kCameraGoneText : m_dlg.ApplyCameraSettings(camera, m_copy);
        if (problems.empty()) {
            // The controller stores some fields in their normal form.
            m_camera = camera;
            // Reloads from the table to pick up the stored form, and follows the camera's index
            // and any new name.
            m_copy = m_dlg.SysData().GetCamera(camera);
            m_openedName = m_copy.m_name;
        }
    }
    if (!problems.empty()) {
        m_dlg.Notifier().Show(kCameraSettingsCheckTitle, problems,
                              CUserNotifier::EIcon::Information);
        return false;
    }
    for (const SPage& page : m_pages) {
        // Runs only after success, with the stored record, so the motion page stores its mask and
        // guard beside it.
        page.page->Applied(m_copy);
    }
    // Pages now show the values as stored.
    LoadPages();
    return true;
}

void CCameraSettingsDialog::ResetToDefaults() {
    // Saves first, so a cancelled reset keeps the unsaved edits and the question uses the current
    // name.
    SavePages();
    if (!m_dlg.Notifier().Ask(kCameraResetTitle, ResetQuestionText(m_copy.m_name), false)) {
        return;
    }
    ResetCameraSettings(m_copy);
    LoadPages();
}

void CCameraSettingsDialog::done(int result) {
    // Runs for OK, Cancel and closing alike, so previews stop before the dialog goes away.
    for (const SPage& page : m_pages) {
        page.page->Leave();
    }
    QDialog::done(result);
}
