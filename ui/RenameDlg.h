#pragma once

#include "files/OutputFileList.h"

#include <QDialog>

class CUserNotifier;
class QLineEdit;

// "Rename Dialog": the file's old name, folder, size and date, and the new
// name, which must differ from the old one.
class CRenameDlg : public QDialog {
public:
    CRenameDlg(const SOutputFileRow& row, CUserNotifier& notifier, QWidget* parent);

    std::string NewName() const { return m_newName; }
    QLineEdit* NewNameBox() const { return m_newNameBox; }

    void accept() override;

private:
    std::string m_oldName;
    std::string m_newName;
    CUserNotifier& m_notifier;
    QLineEdit* m_newNameBox = nullptr;
};
