/*
 * Edits a camera's alert settings: a list on the left selects a sub-page in a stacked widget, and
 * each sub-page's list row, stack index and ESubPage value agree. Load fills the widgets from the
 * camera's CAlertType and keeps a copy; Edited starts from that copy and writes back what the
 * widgets hold, so stored values the widgets cannot show survive until changed. The Test buttons
 * run an alert with the values on screen: the sound, snapshot, URL and program tests answer at
 * once, while mail and FTP tests start a network job whose outcome Deliver brings back to the GUI
 * thread.
 */
#include "ui/AlertTypePage.h"
#include "ui/FieldLabel.h"

#include "app/MainDlg.h"
#include "base/AppName.h"
#include "config/CameraData.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const kClientAlertText =
    "When Client Alert is fired,the program will send the message to the remote client and "
    "remind the users of the client.";
const char* const kWavFilter = "Execute Files (*.wav)";
// Programs here seldom have an extension, so every file is offered too.
const char* const kProgramFilter = "Execute Files (*.exe *.com *.bat);;All Files (*)";
// Shown beside a network test while it is still running.
const char* const kSending = "Testing\u2026";

// 10, 20, 30 and 60 seconds, then every 30 seconds from 90 to 600: 22 durations in all.
const std::vector<int> kVideoClipSeconds = [] {
    std::vector<int> seconds = {10, 20, 30, 60};
    for (int s = 90; s <= 600; s += 30) {
        seconds.push_back(s);
    }
    return seconds;
}();
const std::vector<int> kSentVideoSeconds = {10, 20, 30, 40, 50, 60};

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

std::string Std(const QLineEdit* box) {
    return box->text().toStdString();
}

// The page gets a QVBoxLayout holding the form, so AddTestRow and MakeVideoPage can add stretch
// and rows below the form.
QWidget* Page(QFormLayout*& form, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    form = new QFormLayout;
    layout->addLayout(form);
    return page;
}

QLineEdit* Edit(QWidget* parent, bool password = false) {
    auto* box = new QLineEdit(parent);
    if (password) {
        box->setEchoMode(QLineEdit::Password);
    }
    return box;
}

QComboBox* Choice(const QStringList& items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItems(items);
    return box;
}

// Each item's data holds its number of seconds, which SaveSeconds reads back.
QComboBox* Seconds(const std::vector<int>& values, QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (int value : values) {
        box->addItem(QString::number(value), value);
    }
    return box;
}

// Holds ports 1 to 65535; ShowPort and SavePort deal with stored values outside that range.
QSpinBox* Port(QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(1, 65535);
    return box;
}

QPushButton* Button(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(name);
    // Without autoDefault, Enter in a field does not press this button, as a focused autoDefault
    // button in a dialog would.
    button->setAutoDefault(false);
    return button;
}

// A list position: one outside the list shows no choice and is kept.
void ShowIndex(QComboBox* box, int value) {
    // Example: a stored auth type of 7 with four choices shows no selection, and SaveIndex then
    // leaves 7 in place.
    box->setCurrentIndex(value >= 0 && value < box->count() ? value : -1);
}
void SaveIndex(const QComboBox* box, int32_t& field) {
    // No selection (-1) writes nothing, keeping the field's loaded value.
    if (box->currentIndex() >= 0) {
        field = box->currentIndex();
    }
}

// A duration not offered joins the list, so it is shown and kept.
void ShowSeconds(QComboBox* box, int value) {
    // Example: 45 is not among the sent-video durations, so "45" is appended and selected, and
    // SaveSeconds writes 45 back.
    int index = box->findData(value);
    if (index < 0) {
        box->addItem(QString::number(value), value);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}
void SaveSeconds(const QComboBox* box, int32_t& field) {
    if (box->currentIndex() >= 0) {
        field = box->currentData().toInt();
    }
}

// A port the box cannot show stays as stored until the box is changed.
void ShowPort(QSpinBox* box, int value) {
    // The stored value rides on the box as a property because the box itself can only hold 1 to
    // 65535.
    box->setProperty("stored", value);
    box->setValue(std::clamp(value, box->minimum(), box->maximum()));
}
void SavePort(const QSpinBox* box, int32_t& field) {
    const int stored = box->property("stored").toInt();
    // Example: stored 0 shows as 1; while the box still reads 1, 0 is saved, but a change to 25
    // saves 25.
    field =
        box->value() == std::clamp(stored, box->minimum(), box->maximum()) ? stored : box->value();
}

} // namespace

QString CAlertTypePage::SubPageTitle(ESubPage page) {
    // Indexed by ESubPage, in the order of the pages built in the constructor, so list row, stack
    // index and enum value agree.
    static const char* const titles[kSubPageCount] = {
        "Sound Alert",   "Snapshot Alert", "Email Alert", "URL Alert",
        "Run EXE Alert", "FTP Alert",      "Video Alert", "Client Alert"};
    return titles[page];
}

CAlertTypePage::CAlertTypePage(CMainDlg& dlg, QWidget* parent) : QWidget(parent), m_dlg(dlg) {
    setObjectName("alertTypePage");
    // File and folder pickers are kept as callables; both use Qt's own dialogs rather than the
    // platform's, and an empty result means the user cancelled.
    m_pickFile = [this](const QString& caption, const QString& current, const QString& filter) {
        return QFileDialog::getOpenFileName(this, caption, current, filter, nullptr,
                                            QFileDialog::DontUseNativeDialog);
    };
    m_pickFolder = [this](const QString& caption, const QString& current, const QString&) {
        return QFileDialog::getExistingDirectory(
            this, caption, current, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    };

    auto* layout = new QHBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setAccessibleName("Alert types");
    m_list->setMaximumWidth(160);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_list);
    layout->addWidget(m_stack, 1);

    // The braced list builds the pages left to right, so pages[page] lines up with
    // SubPageTitle(page).
    QWidget* pages[kSubPageCount] = {MakeSoundPage(), MakeSnapshotPage(), MakeEmailPage(),
                                     MakeUrlPage(),   MakeRunExePage(),   MakeFtpPage(),
                                     MakeVideoPage(), MakeClientPage()};
    for (int page = 0; page < kSubPageCount; ++page) {
        m_list->addItem(SubPageTitle(static_cast<ESubPage>(page)));
        m_stack->addWidget(pages[page]);
    }
    // Selecting a list row shows the stack page of the same index.
    connect(m_list, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);
    m_list->setCurrentRow(0);
    // A default record gives every widget a defined state before a real camera is loaded.
    Load(CCameraData());
}

void CAlertTypePage::ShowSubPage(ESubPage page) {
    m_list->setCurrentRow(page);
}

void CAlertTypePage::AddTestRow(ESubPage page, QWidget* owner, const std::function<void()>& run) {
    auto* row = new QHBoxLayout;
    // Only pages that call this get a Test button and result label; Load clears results only where
    // the label is not null.
    m_test[page] = Button("&Test", "Test " + SubPageTitle(page), owner);
    m_result[page] = new QLabel(owner);
    m_result[page]->setWordWrap(true);
    m_result[page]->setAccessibleName("Test result");
    m_result[page]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_test[page]);
    row->addWidget(m_result[page], 1);
    // The stretch goes before the row and pushes the test row to the bottom of the page; the cast
    // relies on Page having given the owner a QVBoxLayout.
    static_cast<QVBoxLayout*>(owner->layout())->addStretch();
    static_cast<QVBoxLayout*>(owner->layout())->addLayout(row);
    connect(m_test[page], &QPushButton::clicked, this, run);
}

QWidget* CAlertTypePage::MakeSoundPage() {
    QFormLayout* form = nullptr;
    QWidget* page = Page(form, m_stack);
    m_soundSource = new QButtonGroup(page);
    auto* alarm = new QRadioButton("&Computer Alarm", page);
    auto* wav = new QRadioButton("&WAV file", page);
    alarm->setAccessibleName("Computer Alarm");
    wav->setAccessibleName("WAV file");
    // Ids 0 and 1 are the stored m_soundSource values for the computer alarm and a WAV file.
    m_soundSource->addButton(alarm, 0);
    m_soundSource->addButton(wav, 1);
    form->addRow(alarm);
    form->addRow(wav);
    auto* fileRow = new QHBoxLayout;
    m_wavFile = Edit(page);
    m_wavBrowse = Button("&Browse...", "Browse for the WAV file", page);
    fileRow->addWidget(m_wavFile, 1);
    fileRow->addWidget(m_wavBrowse);
    AddFieldRow(form, "&File", m_wavFile, fileRow);
    m_wavFile->setAccessibleName("WAV file path");
    // Switching source enables the file box and Browse only for a WAV file.
    connect(m_soundSource, &QButtonGroup::idToggled, this, [this] { UpdateEnabling(); });
    connect(m_wavBrowse, &QPushButton::clicked, this, [this] {
        const QString file = m_pickFile("Select the WAV file", m_wavFile->text(), kWavFilter);
        // An empty result, a cancelled picker, leaves the path as it was.
        if (!file.isEmpty()) {
            m_wavFile->setText(file);
        }
    });
    AddTestRow(kSound, page, [this] { TestSound(); });
    return page;
}

QWidget* CAlertTypePage::MakeSnapshotPage() {
    QFormLayout* form = nullptr;
    QWidget* page = Page(form, m_stack);
    auto* row = new QHBoxLayout;
    // The data directory is the general snapshot folder, not part of the camera's alert record:
    // Load shows it and the test uses it, but Edited never saves it.
    m_dataDirectory = Edit(page);
    auto* browse = Button("&Browse...", "Browse for the data directory", page);
    row->addWidget(m_dataDirectory, 1);
    row->addWidget(browse);
    AddFieldRow(form, "&Data Directory", m_dataDirectory, row);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString folder =
            m_pickFolder("Select the Data Directory", m_dataDirectory->text(), QString());
        if (!folder.isEmpty()) {
            m_dataDirectory->setText(folder);
        }
    });
    AddTestRow(kSnapshot, page, [this] { TestSnapshot(); });
    return page;
}

QWidget* CAlertTypePage::MakeEmailPage() {
    QFormLayout* form = nullptr;
    QWidget* page = Page(form, m_stack);
    m_mailServer = Edit(page);
    AddFieldRow(form, "Mail &Server Address", m_mailServer);
    m_mailPort = Port(page);
    AddFieldRow(form, "&Port", m_mailPort);
    m_mailSender = Edit(page);
    AddFieldRow(form, "S&ender Email Address", m_mailSender);
    m_mailPassword = Edit(page, true);
    AddFieldRow(form, "Pass&word", m_mailPassword);
    // The list index is what is stored, so these names must keep their order.
    m_mailAuthType = Choice({"NoLogin", "MD5", "Auth", "Plain"}, page);
    AddFieldRow(form, "Mail &Authorization Type", m_mailAuthType);
    m_mailRecipient = Edit(page);
    AddFieldRow(form, "&Recipient Email Address:", m_mailRecipient);
    // Index 1, Video, enables the video duration box in UpdateEnabling.
    m_mailAttachment = Choice({"Image", "Video"}, page);
    AddFieldRow(form, "Email Ata&chment Content", m_mailAttachment);
    m_mailVideoDuration = Seconds(kSentVideoSeconds, page);
    AddFieldRow(form, "&Video Duration (seconds)", m_mailVideoDuration);
    m_mailMessage = new QPlainTextEdit(page);
    // Tab moves focus on instead of typing a tab into the message.
    m_mailMessage->setTabChangesFocus(true);
    m_mailMessage->setMaximumHeight(70);
    AddFieldRow(form, "&Message", m_mailMessage);
    connect(m_mailAttachment, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabling(); });
    AddTestRow(kEmail, page, [this] { TestEmail(); });
    return page;
}

QWidget* CAlertTypePage::MakeUrlPage() {
    QFormLayout* form = nullptr;
    QWidget* page = Page(form, m_stack);
    m_url = Edit(page);
    m_url->setPlaceholderText("http://");
    AddFieldRow(form, "&Url Address", m_url);
    AddTestRow(kUrl, page, [this] { TestUrl(); });
    return page;
}

QWidget* CAlertTypePage::MakeRunExePage() {
    QFormLayout* form = nullptr;
    QWidget* page = Page(form, m_stack);
    auto* row = new QHBoxLayout;
    m_exePath = Edit(page);
    auto* browse = Button("&Browse...", "Browse for the program", page);
    row->addWidget(m_exePath, 1);
    row->addWidget(browse);
    AddFieldRow(form, "&File Path", m_exePath, row);
    m_exeParams = Edit(page);
    AddFieldRow(form, "&Parameters of the file", m_exeParams);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file = m_pickFile("Select the program", m_exePath->text(), kProgramFilter);
        if (!file.isEmpty()) {
            m_exePath->setText(file);
        }
    });
    AddTestRow(kRunExe, page, [this] { TestRunExe(); });
    return page;
}

QWidget* CAlertTypePage::MakeFtpPage() {
    QFormLayout* form = nullptr;
    QWidget* page = Page(form, m_stack);
    m_ftpServer = Edit(page);
    AddFieldRow(form, "Ftp &Server Address", m_ftpServer);
    m_ftpPort = Port(page);
    AddFieldRow(form, "Ftp &Port", m_ftpPort);
    m_ftpUser = Edit(page);
    AddFieldRow(form, "Ftp &User Name", m_ftpUser);
    m_ftpPassword = Edit(page, true);
    AddFieldRow(form, "Pass&word", m_ftpPassword);
    m_ftpDir = Edit(page);
    AddFieldRow(form, "Ftp Server &Dir:", m_ftpDir);
    m_ftpFileType = Choice({"Image", "Video"}, page);
    AddFieldRow(form, "File T&ype", m_ftpFileType);
    m_ftpVideoDuration = Seconds(kSentVideoSeconds, page);
    AddFieldRow(form, "&Video Duration (seconds)", m_ftpVideoDuration);
    m_ftpUsePrefix =
        new QCheckBox("Using the following prefix when uploading the snapshot file", page);
    m_ftpUsePrefix->setAccessibleName(m_ftpUsePrefix->text());
    form->addRow(m_ftpUsePrefix);
    m_ftpPrefix = Edit(page);
    AddFieldRow(form, "Pr&efix", m_ftpPrefix);
    connect(m_ftpUsePrefix, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(m_ftpFileType, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabling(); });
    AddTestRow(kFtp, page, [this] { TestFtp(); });
    return page;
}

QWidget* CAlertTypePage::MakeVideoPage() {
    QFormLayout* form = nullptr;
    QWidget* page = Page(form, m_stack);
    m_videoDuration = Seconds(kVideoClipSeconds, page);
    AddFieldRow(form, "Video &Clip Duration:", m_videoDuration);
    // With no test row, this page adds the stretch itself to keep the form at the top.
    static_cast<QVBoxLayout*>(page->layout())->addStretch();
    return page;
}

QWidget* CAlertTypePage::MakeClientPage() {
    QFormLayout* form = nullptr;
    QWidget* page = Page(form, m_stack);
    auto* text = new QLabel(kClientAlertText, page);
    text->setWordWrap(true);
    form->addRow(text);
    // No action stands behind the client alert: its test does nothing.
    AddTestRow(kClient, page, [] {});
    return page;
}

void CAlertTypePage::Load(const CCameraData& camera) {
    const CAlertType& alert = camera.m_alertType;
    m_loaded = alert;
    // A stored 1 checks the WAV button, and any other stored value checks the alarm button.
    if (QAbstractButton* source = m_soundSource->button(alert.m_soundSource == 1 ? 1 : 0)) {
        source->setChecked(true);
    }
    m_wavFile->setText(Text(alert.m_wavFile));
    m_dataDirectory->setText(Text(m_dlg.SysData().m_general.m_snapshotDir));
    m_mailServer->setText(Text(alert.m_mailServer));
    ShowPort(m_mailPort, alert.m_mailPort);
    m_mailSender->setText(Text(alert.m_mailSender));
    m_mailPassword->setText(Text(alert.m_mailPassword));
    ShowIndex(m_mailAuthType, alert.m_mailAuthType);
    m_mailRecipient->setText(Text(alert.m_mailRecipient));
    ShowIndex(m_mailAttachment, alert.m_mailAttachment);
    ShowSeconds(m_mailVideoDuration, alert.m_mailVideoDuration);
    m_mailMessage->setPlainText(Text(alert.m_mailMessage));
    m_url->setText(Text(alert.m_url));
    m_exePath->setText(Text(alert.m_exePath));
    m_exeParams->setText(Text(alert.m_exeParams));
    m_ftpServer->setText(Text(alert.m_ftpServer));
    ShowPort(m_ftpPort, alert.m_ftpPort);
    m_ftpUser->setText(Text(alert.m_ftpUser));
    m_ftpPassword->setText(Text(alert.m_ftpPassword));
    m_ftpDir->setText(Text(alert.m_ftpDir));
    ShowIndex(m_ftpFileType, alert.m_ftpFileType);
    ShowSeconds(m_ftpVideoDuration, alert.m_ftpVideoDuration);
    m_ftpUsePrefix->setChecked(alert.m_ftpUsePrefix == 1);
    m_ftpPrefix->setText(Text(alert.m_ftpPrefix));
    ShowSeconds(m_videoDuration, alert.m_videoDuration);
    // Results left from a previous camera's tests are cleared.
    for (QLabel* result : m_result) {
        if (result != nullptr) {
            result->clear();
        }
    }
    // Called last so the enabled states match the loaded values even where no signal fired, as
    // when a check box is set to the state it already had.
    UpdateEnabling();
}

CAlertType CAlertTypePage::Edited() const {
    // Starting from the loaded copy keeps any field this page has no widget for.
    CAlertType alert = m_loaded;
    // A sound source other than the two keeps its stored value until chosen.
    const int source = m_soundSource->checkedId();
    // Cases: WAV checked always writes 1; alarm checked with a loaded 1 writes 0; alarm checked
    // with a loaded 0 or any other value, such as 2, keeps the loaded value.
    if (source == 1 || (source == 0 && m_loaded.m_soundSource == 1)) {
        alert.m_soundSource = source;
    }
    alert.m_wavFile = Std(m_wavFile);
    alert.m_mailServer = Std(m_mailServer);
    SavePort(m_mailPort, alert.m_mailPort);
    alert.m_mailSender = Std(m_mailSender);
    alert.m_mailPassword = Std(m_mailPassword);
    SaveIndex(m_mailAuthType, alert.m_mailAuthType);
    alert.m_mailRecipient = Std(m_mailRecipient);
    SaveIndex(m_mailAttachment, alert.m_mailAttachment);
    SaveSeconds(m_mailVideoDuration, alert.m_mailVideoDuration);
    alert.m_mailMessage = m_mailMessage->toPlainText().toStdString();
    alert.m_url = Std(m_url);
    alert.m_exePath = Std(m_exePath);
    alert.m_exeParams = Std(m_exeParams);
    alert.m_ftpServer = Std(m_ftpServer);
    SavePort(m_ftpPort, alert.m_ftpPort);
    alert.m_ftpUser = Std(m_ftpUser);
    alert.m_ftpPassword = Std(m_ftpPassword);
    alert.m_ftpDir = Std(m_ftpDir);
    SaveIndex(m_ftpFileType, alert.m_ftpFileType);
    SaveSeconds(m_ftpVideoDuration, alert.m_ftpVideoDuration);
    // The check box writes 1 or 0, the values Load tests for.
    alert.m_ftpUsePrefix = m_ftpUsePrefix->isChecked() ? 1 : 0;
    alert.m_ftpPrefix = Std(m_ftpPrefix);
    SaveSeconds(m_videoDuration, alert.m_videoDuration);
    return alert;
}

void CAlertTypePage::Save(CCameraData& camera) const {
    camera.m_alertType = Edited();
}

void CAlertTypePage::UpdateEnabling() {
    const bool wav = m_soundSource->checkedId() == 1;
    m_wavFile->setEnabled(wav);
    m_wavBrowse->setEnabled(wav);
    // The video durations apply only when index 1 (Video) is chosen, and the prefix box only while
    // its check box is on.
    m_mailVideoDuration->setEnabled(m_mailAttachment->currentIndex() == 1);
    m_ftpVideoDuration->setEnabled(m_ftpFileType->currentIndex() == 1);
    m_ftpPrefix->setEnabled(m_ftpUsePrefix->isChecked());
}

void CAlertTypePage::ShowOutcome(ESubPage page, const SAlertTestResult& result) {
    // Re-enables the Test button that ShowPending disabled.
    m_test[page]->setEnabled(true);
    m_result[page]->setText(Text(result.text));
    // The label keeps whether the alert fired as its "fired" property, and the result also appears
    // in a message box.
    m_result[page]->setProperty("fired", result.fired);
    m_dlg.Notifier().Show(kMessageBoxTitle, result.text, CUserNotifier::EIcon::Information);
}

void CAlertTypePage::ShowPending(ESubPage page, const QString& text) {
    // Disabling the button stops a second test of the same sub-page while one is running.
    m_test[page]->setEnabled(false);
    m_result[page]->setText(text);
}

void CAlertTypePage::TestSound() {
    // Local tests finish before returning, so their outcome is shown directly.
    ShowOutcome(kSound, TestSoundAlert(m_dlg.LocalAlertActions(), Std(m_wavFile)));
}

void CAlertTypePage::TestSnapshot() {
    ShowOutcome(kSnapshot, TestSnapshotAlert(m_dlg.LocalAlertActions(), m_dlg.View().CurrentSlot(),
                                             Std(m_dataDirectory)));
}

void CAlertTypePage::TestUrl() {
    std::string url = Std(m_url);
    const SAlertTestResult result =
        TestUrlAlert(m_dlg.LocalAlertActions(), m_dlg.View().CurrentSlot(), url);
    // The box is refilled from url after the test, showing any change the test made to it.
    m_url->setText(Text(url));
    ShowOutcome(kUrl, result);
}

void CAlertTypePage::TestRunExe() {
    ShowOutcome(kRunExe,
                TestRunExeAlert(m_dlg.LocalAlertActions(), Std(m_exePath), Std(m_exeParams)));
}

namespace {

// The outcome of a network test comes from the controller's loop when the
// job ends, perhaps after the page was closed: it is handed to the GUI
// thread and shown only while the page still exists. The box does not need
// the page.
CNetworkAlerts::TestDoneFn
Deliver(CMainDlg& dlg, QPointer<CAlertTypePage> page,
        std::function<void(CAlertTypePage&, const SAlertTestResult&)> show) {
    // dlg is captured by reference, so the controller must outlive the test job; page may be null
    // by the time the result arrives.
    return [&dlg, page, show](const SAlertTestResult& result) {
        // AutoConnection runs the lambda at once when called on the GUI thread and queues it there
        // when called from another thread.
        QMetaObject::invokeMethod(
            qApp,
            [&dlg, page, show, result] {
                if (page) {
                    show(*page, result);
                } else {
                    // With the page gone, the result still reaches the user through the notifier.
                    dlg.Notifier().Show(kMessageBoxTitle, result.text,
                                        CUserNotifier::EIcon::Information);
                }
            },
            Qt::AutoConnection);
    };
}

} // namespace

void CAlertTypePage::TestEmail() {
    auto show = [](CAlertTypePage& page, const SAlertTestResult& r) {
        page.ShowOutcome(kEmail, r);
    };
    // Edited() sends the values on screen, before they are saved, so a setting can be tried as it
    // is typed.
    const SNetworkTestStart start = m_dlg.NetworkAlertActions().TestMail(
        m_dlg.View().CurrentSlot(), Edited(), Deliver(m_dlg, this, show));
    // A started job shows "Testing…" and disables Test; one that cannot start is shown at once as
    // not fired, with the reason.
    if (start.started) {
        ShowPending(kEmail, kSending);
    } else {
        ShowOutcome(kEmail, {false, start.text});
    }
}

void CAlertTypePage::TestFtp() {
    auto show = [](CAlertTypePage& page, const SAlertTestResult& r) { page.ShowOutcome(kFtp, r); };
    // Same flow as TestEmail, with the FTP action and sub-page.
    const SNetworkTestStart start = m_dlg.NetworkAlertActions().TestFtp(
        m_dlg.View().CurrentSlot(), Edited(), Deliver(m_dlg, this, show));
    if (start.started) {
        ShowPending(kFtp, kSending);
    } else {
        ShowOutcome(kFtp, {false, start.text});
    }
}
