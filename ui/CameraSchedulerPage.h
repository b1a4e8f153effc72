#pragma once

#include "forms/EventListModel.h"
#include "ui/CameraPage.h"

#include <QWidget>

#include <string>
#include <vector>

class CEventDialog;
class CMainDlg;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// The "Event Scheduler" page: the camera's dated events, switched on or off
// as a whole, with their add, edit, delete and copy to the clipboard.
class CCameraSchedulerPage : public QWidget, public ICameraPage {
public:
    CCameraSchedulerPage(CMainDlg& dlg, QWidget* parent);

    QString PageTitle() const override { return "Event Scheduler"; }
    void Load(const CCameraData& camera) override;
    void Save(CCameraData& camera) const override;

    QTreeWidget* List() const { return m_list; }
    const std::vector<std::string>& Entries() const { return m_entries; }
    // The add and edit dialogs, made but not shown; the list follows each
    // event they take.
    CEventDialog* MakeAddDialog();
    CEventDialog* MakeEditDialog(int row);
    void DeleteSelected();
    void CopyToClipboard();

private:
    void Refill(int select);
    void FollowSelection();
    void RunDialog(CEventDialog* dialog);

    CMainDlg& m_dlg;
    std::vector<std::string> m_entries;
    CEventListModel m_model{m_entries};
    QRadioButton* m_enable = nullptr;
    QRadioButton* m_disable = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_copy = nullptr;
};
