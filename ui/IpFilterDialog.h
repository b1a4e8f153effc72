#pragma once

#include <QDialog>

#include <string>
#include <vector>

class CUserNotifier;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// The switch, mode and list of the monitoring server's IP filter, as the
// "IP Address Filter" dialog edits them.
struct SIpFilterSettings {
    int enabled = 0;
    int mode = 1; // 1 deny the listed addresses, 2 accept only them
    std::vector<std::string> list;
};

// "Add IP Address": one IPv4 address in dotted decimal. "OK" refuses text
// that is no address and an address the list holds already.
class CIpFilterAddDialog : public QDialog {
public:
    static constexpr const char* kNotAnAddressText =
        "Please enter an IP address as four numbers from 0 to 255 separated by dots, such as "
        "192.168.1.5.";
    static constexpr const char* kAlreadyListedText = "The IP address is already in the list.";

    CIpFilterAddDialog(const std::vector<std::string>& list, CUserNotifier& notifier,
                       QWidget* parent);

    QLineEdit* AddressBox() const { return m_address; }
    // The list entry taken by "OK": "1|" + the address.
    const std::string& Entry() const { return m_entry; }

    void accept() override;

private:
    const std::vector<std::string>& m_list;
    CUserNotifier& m_notifier;
    QLineEdit* m_address = nullptr;
    std::string m_entry;
};

// "IP Address Filter": the switch, the two modes and the list with its
// "Add" and "Delete". The modes and the list are enabled only while the
// switch is ticked; "Close" keeps what was edited.
class CIpFilterDialog : public QDialog {
public:
    CIpFilterDialog(const SIpFilterSettings& settings, CUserNotifier& notifier, QWidget* parent);

    // The settings as the dialog holds them.
    SIpFilterSettings Settings() const;

    QCheckBox* EnableBox() const { return m_enable; }
    QRadioButton* DenyButton() const { return m_deny; }
    QRadioButton* AcceptButton() const { return m_accept; }
    QTreeWidget* List() const { return m_listView; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* DeleteButton() const { return m_delete; }
    // The add dialog, made but not shown; its "OK" appends and selects.
    CIpFilterAddDialog* MakeAddDialog();
    void DeleteSelected();

private:
    void Refill(int select);
    void UpdateEnabling();

    CUserNotifier& m_notifier;
    std::vector<std::string> m_list;
    QCheckBox* m_enable = nullptr;
    QRadioButton* m_deny = nullptr;
    QRadioButton* m_accept = nullptr;
    QTreeWidget* m_listView = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
};
