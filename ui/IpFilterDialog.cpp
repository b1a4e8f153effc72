/*
 * Edits an IP filter's switch, mode and list with two dialogs. CIpFilterDialog works on its own
 * copy of the list. Its add dialog checks new text against that copy through a reference, and its
 * accepted signal appends the new entry. Each change to the list rebuilds the tree through Refill,
 * which picks a current row and then calls UpdateEnabling. Settings reads the edited state back
 * out.
 */
#include "ui/IpFilterDialog.h"

#include "app/UserNotifier.h"
#include "base/AppName.h"
#include "monitor/IpFilter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

// m_list refers to the caller's vector, so the caller must outlive this dialog. CIpFilterDialog
// meets this by parenting the dialog to itself.
CIpFilterAddDialog::CIpFilterAddDialog(const std::vector<std::string>& list,
                                       CUserNotifier& notifier, QWidget* parent)
    : QDialog(parent), m_list(list), m_notifier(notifier) {
    setWindowTitle("Add IP Address");
    setObjectName("ip-filter-add");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_address = new QLineEdit(this);
    m_address->setAccessibleName("IP Address");
    m_address->setPlaceholderText("192.168.1.5");
    // Fifteen characters is the length of the longest dotted IPv4 address, four groups of three
    // digits and three dots.
    m_address->setMaxLength(15);
    auto* label = new QLabel("&IP Address:", this);
    label->setBuddy(m_address);
    form->addRow(label, m_address);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CIpFilterAddDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// On refused input the method returns without calling QDialog::accept, so the dialog stays open
// for another try.
void CIpFilterAddDialog::accept() {
    const std::string entry = IpFilterEntry(m_address->text().toStdString());
    // IpFilterEntry returns an empty string when the text is no address.
    if (entry.empty()) {
        m_notifier.Show(kMessageBoxTitle, kNotAnAddressText, CUserNotifier::EIcon::Information);
        return;
    }
    // A second copy would need a second delete to take the address out.
    if (std::find(m_list.begin(), m_list.end(), entry) != m_list.end()) {
        m_notifier.Show(kMessageBoxTitle, kAlreadyListedText, CUserNotifier::EIcon::Information);
        return;
    }
    m_entry = entry;
    QDialog::accept();
}

CIpFilterDialog::CIpFilterDialog(const SIpFilterSettings& settings, CUserNotifier& notifier,
                                 QWidget* parent)
    : QDialog(parent), m_notifier(notifier), m_list(settings.list) {
    setWindowTitle("IP Address Filter");
    setObjectName("ip-filter");
    auto* layout = new QVBoxLayout(this);
    m_enable = new QCheckBox("&Enable IP Filter", this);
    m_enable->setAccessibleName("Enable IP Filter");
    m_enable->setChecked(settings.enabled == 1);
    layout->addWidget(m_enable);
    m_deny = new QRadioButton("&Deny All the remote requests from the listed IP addresses.", this);
    m_accept =
        new QRadioButton("&Only accept the remote requests from the listed IP addresses.", this);
    for (QRadioButton* button : {m_deny, m_accept}) {
        button->setAccessibleName(button->text().remove('&'));
        layout->addWidget(button);
    }
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_deny);
    modes->addButton(m_accept);
    (settings.mode == 1 ? m_deny : m_accept)->setChecked(true);

    auto* row = new QHBoxLayout;
    m_listView = new QTreeWidget(this);
    m_listView->setAccessibleName("IP Address");
    m_listView->setRootIsDecorated(false);
    m_listView->setUniformRowHeights(true);
    m_listView->setHeaderLabels({"IP Address"});
    row->addWidget(m_listView, 1);
    auto* side = new QVBoxLayout;
    m_add = new QPushButton("&Add...", this);
    m_add->setAccessibleName("Add");
    m_delete = new QPushButton("De&lete", this);
    m_delete->setAccessibleName("Delete");
    for (QPushButton* button : {m_add, m_delete}) {
        button->setAutoDefault(false);
        side->addWidget(button);
    }
    side->addStretch(1);
    row->addLayout(side);
    layout->addLayout(row, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // "Close" keeps what was edited, as the design's dialog does.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    layout->addWidget(buttons);

    connect(m_enable, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(m_add, &QPushButton::clicked, this, [this] {
        CIpFilterAddDialog* dialog = MakeAddDialog();
        // open() shows the dialog window-modal and returns at once. WA_DeleteOnClose frees it when
        // it closes, whatever button ended it.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(m_listView, &QTreeWidget::currentItemChanged, this, [this] { UpdateEnabling(); });
    // Row 0 is selected when the list has entries, and the controls get their first enabled state.
    Refill(0);
    resize(460, 360);
}

SIpFilterSettings CIpFilterDialog::Settings() const {
    // Deny maps back to mode 1 and Accept to mode 2.
    return {m_enable->isChecked() ? 1 : 0, m_deny->isChecked() ? 1 : 2, m_list};
}

CIpFilterAddDialog* CIpFilterDialog::MakeAddDialog() {
    auto* dialog = new CIpFilterAddDialog(m_list, m_notifier, this);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // The lambda runs only on OK, when accept has already stored a checked entry. The new last
        // row then becomes current.
        m_list.push_back(dialog->Entry());
        Refill(static_cast<int>(m_list.size()) - 1);
    });
    return dialog;
}

void CIpFilterDialog::DeleteSelected() {
    // With no current item, indexOfTopLevelItem returns -1, and the row is rejected below.
    const int row = m_listView->indexOfTopLevelItem(m_listView->currentItem());
    if (row < 0 || row >= static_cast<int>(m_list.size())) {
        return;
    }
    m_list.erase(m_list.begin() + row);
    // Refill's clamp selects the row that moved up into the gap. For example, deleting row 2 of
    // three leaves two rows, and clamp(2, 0, 1) selects row 1.
    Refill(row);
}

void CIpFilterDialog::Refill(int select) {
    m_listView->clear();
    for (const std::string& entry : m_list) {
        const std::size_t bar = entry.find('|');
        auto* item = new QTreeWidgetItem(m_listView);
        item->setText(
            0, QString::fromStdString(bar == std::string::npos ? entry : entry.substr(bar + 1)));
    }
    // An empty list leaves no current item, which keeps Delete disabled.
    if (m_listView->topLevelItemCount() > 0) {
        m_listView->setCurrentItem(
            m_listView->topLevelItem(std::clamp(select, 0, m_listView->topLevelItemCount() - 1)));
    }
    UpdateEnabling();
}

void CIpFilterDialog::UpdateEnabling() {
    const bool on = m_enable->isChecked();
    m_deny->setEnabled(on);
    m_accept->setEnabled(on);
    m_listView->setEnabled(on);
    m_add->setEnabled(on);
    // Delete also needs a current row.
    m_delete->setEnabled(on && m_listView->currentItem() != nullptr);
}
