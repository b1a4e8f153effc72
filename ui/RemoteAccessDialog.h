#pragma once

#include "config/RemoteAccessData.h"

#include <QDialog>

class CUserNotifier;
class CWeekdayWindowTable;
class QCheckBox;
class QLineEdit;
class QRadioButton;

// "Remote Report Setting" and "Remote Control Setting": the service's
// switch, its authorisation, what the remote client may reach, and when the
// service is offered (at any time, or in the periods of its table). Each
// edits only its own fields of the record.
class CRemoteAccessDialog : public QDialog {
public:
    enum class EKind { Report, Control };

    CRemoteAccessDialog(EKind kind, const CRemoteAccessData& settings, CUserNotifier& notifier,
                        QWidget* parent);

    EKind Kind() const { return m_kind; }
    // Writes the dialog's fields into `settings`, leaving the other
    // service's fields as they are.
    void Apply(CRemoteAccessData& settings) const;

    QCheckBox* EnableBox() const { return m_enable; }
    QCheckBox* AuthBox() const { return m_auth; }
    QLineEdit* UserBox() const { return m_user; }
    QLineEdit* PasswordBox() const { return m_password; }
    QCheckBox* AccessBox(int index) const { return m_access[index]; }
    QRadioButton* AnyTimeButton() const { return m_anyTime; }
    QRadioButton* ScheduledButton() const { return m_scheduled; }
    CWeekdayWindowTable* Table() const { return m_table; }

    void accept() override;

private:
    void UpdateEnabling();

    EKind m_kind;
    CUserNotifier& m_notifier;
    QCheckBox* m_enable = nullptr;
    QCheckBox* m_auth = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_access[3] = {};
    QRadioButton* m_anyTime = nullptr;
    QRadioButton* m_scheduled = nullptr;
    CWeekdayWindowTable* m_table = nullptr;
};
