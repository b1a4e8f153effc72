#pragma once

#include "files/OutputFileList.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <vector>

class CUserNotifier;
class QMenu;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

// The rows of one of the file manager's lists: "Name", "Size", "Path",
// "Date", sortable by the bytes and times behind the texts.
class COutputFileModel : public QAbstractTableModel {
public:
    enum EColumn { kName, kSize, kPath, kDate, kColumnCount };
    static constexpr int kSortRole = Qt::UserRole + 1;

    explicit COutputFileModel(QObject* parent) : QAbstractTableModel(parent) {}

    void SetRows(std::vector<SOutputFileRow> rows);
    SOutputFileRow& Row(int row) { return m_rows.at(static_cast<std::size_t>(row)); }
    void RowChanged(int row);
    void RemoveRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<SOutputFileRow> m_rows;
};

// The file manager: the videos and the snapshots of the output folders side
// by side, each list with "Rename", "Remove" and "View" and a right-click
// menu. A video still being recorded is marked and may only be viewed.
class CFileManDlg : public QDialog {
public:
    // Opens a file with the desktop's player or viewer.
    using OpenFn = std::function<void(const std::string& path)>;

    CFileManDlg(std::string videoDir, std::string snapshotDir, BeingWrittenFn beingWritten,
                CUserNotifier& notifier, QWidget* parent);

    // The list's kind: 1 videos, 0 snapshots.
    enum EList { kSnapshots = 0, kVideos = 1 };
    // Reads both folders again (the dialog does it when it opens).
    void Fill();
    void SetOpener(OpenFn open) { m_open = std::move(open); }

    // The buttons and the menu, on the selected row of a list.
    void View(EList list, bool fromMenu = false);
    void Remove(EList list);
    void Rename(EList list);

    QSize sizeHint() const override;

    QTableView* List(EList list) const { return m_lists[list]; }
    COutputFileModel* Model(EList list) const { return m_models[list]; }
    // The model row of the list's selection, -1 for none.
    int SelectedRow(EList list) const;
    void SelectRow(EList list, int modelRow);
    QPushButton* Button(EList list, int which) const { return m_buttons[list][which]; }
    enum EButton { kRenameButton, kRemoveButton, kViewButton };

private:
    QWidget* MakeList(EList list, const QString& title);
    void UpdateButtons(EList list);

    std::string m_videoDir;
    std::string m_snapshotDir;
    BeingWrittenFn m_beingWritten;
    CUserNotifier& m_notifier;
    OpenFn m_open;
    QTableView* m_lists[2] = {};
    COutputFileModel* m_models[2] = {};
    QSortFilterProxyModel* m_sorted[2] = {};
    QPushButton* m_buttons[2][3] = {};
    QMenu* m_menu = nullptr;
    EList m_menuList = kVideos;
};
