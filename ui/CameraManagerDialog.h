#pragma once

#include "forms/CameraManagerOrder.h"

#include <QDialog>

#include <functional>
#include <memory>

class CMainDlg;
class QPushButton;
class QTableView;

// "Camera Manager": the camera table as a list in display order, with the
// buttons "Add", "Edit", "Delete", "Up", "Down" and "Close". A delete takes
// effect at once through the controller (the camera's recordings and alert
// services end with it); the order is written back on "Close".
class CCameraManagerDialog : public QDialog {
public:
    // Opens the add-camera wizard over the manager and returns it, or null
    // when it was refused; once it ends the manager lists what it added.
    using AddFn = std::function<QDialog*()>;
    // Opens the settings of camera `camera` on their basic page.
    using EditFn = std::function<void(int camera)>;

    CCameraManagerDialog(CMainDlg& dlg, QWidget* parent);
    ~CCameraManagerDialog() override;

    void SetAdd(AddFn fn) { m_add = std::move(fn); }
    void SetEdit(EditFn fn) { m_edit = std::move(fn); }

    QTableView* Table() const { return m_table; }
    const CCameraManagerOrder& Order() const { return m_order; }
    int SelectedRow() const;
    void SelectRow(int row);
    // The buttons' actions, as a click runs them.
    void Add();
    void Edit();
    void Delete();
    void Up();
    void Down();
    // "Close": the table is rebuilt in the shown order, then the dialog closes.
    void CloseManager();
    // The rows again from the camera table (after an edit elsewhere).
    void Refresh();

    void reject() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    class CModel;

    void UpdateButtons();
    void AddFinished(int before);

    CMainDlg& m_dlg;
    CCameraManagerOrder m_order;
    std::unique_ptr<CModel> m_model;
    QTableView* m_table = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_upButton = nullptr;
    QPushButton* m_downButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    AddFn m_add;
    EditFn m_edit;
    bool m_closing = false;
};
