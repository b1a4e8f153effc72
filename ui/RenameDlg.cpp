/*
 * Builds a dialog from one output-file row and lets the user pick a new name for it. The old name,
 * folder, size and date are shown in read-only boxes, with an editable box prefilled with the old
 * name. accept() passes the typed text to CheckNewFileName. A non-empty refusal is shown through
 * the notifier and the dialog stays open. Only an empty refusal stores the name for NewName() and
 * closes the dialog, so NewName() stays empty after Cancel.
 */
#include "ui/RenameDlg.h"

#include "app/UserNotifier.h"
#include "base/AppName.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// ClickFocus keeps these boxes out of the Tab order, so Tab goes straight to the new name, yet a
// click still focuses one so its text can be selected and copied.
QLineEdit* ReadOnlyBox(const std::string& text, QWidget* parent) {
    auto* box = new QLineEdit(QString::fromStdString(text), parent);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus);
    return box;
}

} // namespace

CRenameDlg::CRenameDlg(const SOutputFileRow& row, CUserNotifier& notifier, QWidget* parent)
    : QDialog(parent), m_oldName(row.name), m_notifier(notifier) {
    setWindowTitle("Rename Dialog");
    setObjectName("rename");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The entries hold references to the row's strings; they are used only inside this
    // constructor, while the caller's row is still alive.
    const struct {
        const char* label;
        const std::string& text;
    } shown[] = {{"&Old File Name:", row.name},
                 {"&Directory:", row.folder},
                 {"&Size:", row.sizeText},
                 {"D&ate:", row.dateText}};
    for (const auto& item : shown) {
        QLineEdit* box = ReadOnlyBox(item.text, this);
        // The screen-reader name drops the mnemonic and the colon, so "&Old File Name:" becomes
        // "Old File Name".
        box->setAccessibleName(QString(item.label).remove('&').remove(':'));
        form->addRow(item.label, box);
    }
    m_newNameBox = new QLineEdit(QString::fromStdString(row.name), this);
    m_newNameBox->setAccessibleName("New Name");
    form->addRow("&New Name:", m_newNameBox);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CRenameDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(460);
    // The old name is offered for editing, its stem selected.
    m_newNameBox->setFocus();
    // Selects up to the last dot: "clip.avi" selects "clip". ".hidden" (dot at 0) and "notes" (no
    // dot, -1) both select the whole text.
    const qsizetype dot = m_newNameBox->text().lastIndexOf('.');
    m_newNameBox->setSelection(0, dot > 0 ? dot : m_newNameBox->text().size());
}

void CRenameDlg::accept() {
    const std::string typed = m_newNameBox->text().toStdString();
    const std::string refusal = CheckNewFileName(m_oldName, typed);
    // On a refusal the dialog stays open and m_newName keeps its previous value.
    if (!refusal.empty()) {
        m_notifier.Show(kMessageBoxTitle, refusal, CUserNotifier::EIcon::Information);
        return;
    }
    m_newName = typed;
    QDialog::accept();
}
