/*
 * Shows video and snapshot files side by side. Each list is a COutputFileModel behind a
 * QSortFilterProxyModel in a table view, filled by Fill from ListOutputFiles with ".avi" and
 * ".jpg". Views show sorted rows, while View, Rename and Remove work on model rows. SelectedRow
 * and SelectRow translate between the two through the proxy. UpdateButtons enables each list's
 * buttons from its selection and the row's recording flag. The context menu records in m_menuList
 * which list it was opened on, so its actions reach the right list.
 */
#include "ui/FileManDlg.h"

#include "app/UserNotifier.h"
#include "base/AppName.h"
#include "ui/RenameDlg.h"

#include <QAction>
#include <QBrush>
#include <QColor>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The order must follow EColumn: kName, kSize, kPath, kDate.
constexpr const char* kColumnTitles[] = {"Name", "Size", "Path", "Date"};
// Names are wider than the design's 144 pixels: the program's own file names
// (camera, date, time and kind) need about 190.
constexpr int kColumnWidths[] = {190, 60, 300, 150};
constexpr const char* kRecordingNote = "Still being recorded: it can be viewed, not changed";

} // namespace

void COutputFileModel::SetRows(std::vector<SOutputFileRow> rows) {
    // A full reset makes the proxy and the view drop the old rows and the selection.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void COutputFileModel::RowChanged(int row) {
    // Spans every column, so the name's "(recording)" suffix and the red colour both refresh.
    Q_EMIT dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void COutputFileModel::RemoveRow(int row) {
    // The row must be in range. The begin and end calls let the proxy and the view remove exactly
    // that row.
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

int COutputFileModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int COutputFileModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant COutputFileModel::data(const QModelIndex& index, int role) const {
    // rowCount() with its default invalid parent is the row count, so indexes past the end give
    // nothing.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const SOutputFileRow& row = m_rows[static_cast<std::size_t>(index.row())];
    // The accessible text equals the display text, so a screen reader also hears "(recording)".
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
        case kName:
            return QString::fromStdString(row.name) +
                   (row.beingWritten ? QString("  (recording)") : QString());
        case kSize:
            return QString::fromStdString(row.sizeText);
        case kPath:
            return QString::fromStdString(row.folder);
        case kDate:
            return QString::fromStdString(row.dateText);
        default:
            return {};
        }
    }
    // Sorting compares numbers for size and date rather than their texts. Text such as "9 KB"
    // would sort after "10 KB", while 9216 bytes sorts before 10240.
    if (role == kSortRole) {
        switch (index.column()) {
        case kSize:
            return QVariant::fromValue<qulonglong>(row.bytes);
        case kDate:
            return QVariant::fromValue<qlonglong>(row.modified);
        default:
            // Covers kName and kPath. The name sorts without the "(recording)" suffix.
            return QString::fromStdString(index.column() == kName ? row.name : row.folder);
        }
    }
    if (role == Qt::ToolTipRole && row.beingWritten) {
        return QString(kRecordingNote);
    }
    if (role == Qt::ForegroundRole && row.beingWritten) {
        return QBrush(QColor(0xe0, 0x50, 0x50));
    }
    return {};
}

QVariant COutputFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kColumnCount) {
        return QString(kColumnTitles[section]);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

CFileManDlg::CFileManDlg(std::string videoDir, std::string snapshotDir, BeingWrittenFn beingWritten,
                         CUserNotifier& notifier, QWidget* parent)
    : QDialog(parent), m_videoDir(std::move(videoDir)), m_snapshotDir(std::move(snapshotDir)),
      m_beingWritten(std::move(beingWritten)), m_notifier(notifier) {
    setWindowTitle("File Manager");
    setObjectName("file-manager");
    // The default opener, which SetOpener replaces.
    m_open = [](const std::string& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    };
    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(MakeList(kVideos, "&Video files"));
    split->addWidget(MakeList(kSnapshots, "&Snapshot files"));
    layout->addWidget(split, 1);

    m_menu = new QMenu(this);
    // Only the menu passes true, which makes View check the file against the list's own extension.
    connect(m_menu->addAction("View"), &QAction::triggered, this,
            [this] { View(m_menuList, true); });
    connect(m_menu->addAction("Rename"), &QAction::triggered, this, [this] { Rename(m_menuList); });
    connect(m_menu->addAction("Delete"), &QAction::triggered, this, [this] { Remove(m_menuList); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    Fill();
}

QWidget* CFileManDlg::MakeList(EList list, const QString& title) {
    auto* group = new QGroupBox(title, this);
    auto* layout = new QVBoxLayout(group);
    auto* view = new QTableView(group);
    // The models and proxies are parented to the view and are deleted with it.
    m_models[list] = new COutputFileModel(view);
    m_sorted[list] = new QSortFilterProxyModel(view);
    m_sorted[list]->setSourceModel(m_models[list]);
    m_sorted[list]->setSortRole(COutputFileModel::kSortRole);
    view->setModel(m_sorted[list]);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setShowGrid(true);
    view->setSortingEnabled(true);
    view->sortByColumn(COutputFileModel::kName, Qt::AscendingOrder);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->setWordWrap(false);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view's name without the mnemonic, e.g. "Video files".
    view->setAccessibleName(QString(title).remove('&'));
    for (int column = 0; column < COutputFileModel::kColumnCount; ++column) {
        view->setColumnWidth(column, kColumnWidths[column]);
    }
    layout->addWidget(view, 1);
    m_lists[list] = view;

    auto* row = new QHBoxLayout;
    const char* texts[] = {"&Rename", "Re&move", "V&iew"};
    // Other mnemonic letters for the snapshot buttons keep both groups' keys apart, and apart from
    // the groups' V and S.
    if (list == kSnapshots) {
        texts[0] = "Ren&ame";
        texts[1] = "Rem&ove";
        texts[2] = "Vie&w";
    }
    for (int which = 0; which < 3; ++which) {
        auto* button = new QPushButton(texts[which], group);
        button->setAccessibleName(QString(texts[which]).remove('&') +
                                  (list == kVideos ? " video" : " snapshot"));
        // The index follows EButton: rename 0, remove 1, view 2.
        m_buttons[list][which] = button;
        row->addWidget(button);
    }
    row->addStretch(1);
    layout->addLayout(row);
    connect(m_buttons[list][kRenameButton], &QPushButton::clicked, this,
            [this, list] { Rename(list); });
    connect(m_buttons[list][kRemoveButton], &QPushButton::clicked, this,
            [this, list] { Remove(list); });
    connect(m_buttons[list][kViewButton], &QPushButton::clicked, this,
            [this, list] { View(list); });
    connect(view, &QTableView::doubleClicked, this, [this, list] { View(list); });
    connect(view, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
        m_menuList = list;
        m_menu->popup(m_lists[list]->viewport()->mapToGlobal(at));
    });
    // setModel made a new selection model, so this connection must come after it.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, list] { UpdateButtons(list); });
    return group;
}

QSize CFileManDlg::sizeHint() const {
    // Fits an 800 x 600 screen and shows each list's name and size.
    return {780, 480};
}

void CFileManDlg::Fill() {
    m_models[kVideos]->SetRows(ListOutputFiles(m_videoDir, ".avi", m_beingWritten));
    m_models[kSnapshots]->SetRows(ListOutputFiles(m_snapshotDir, ".jpg", m_beingWritten));
    // After the reset no row is selected, so every button starts disabled.
    UpdateButtons(kVideos);
    UpdateButtons(kSnapshots);
}

int CFileManDlg::SelectedRow(EList list) const {
    const QModelIndexList rows = m_lists[list]->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return -1;
    }
    // Maps the sorted view row to the model row. View row 0 may be model row 3 when sorted by
    // name.
    return m_sorted[list]->mapToSource(rows.first()).row();
}

void CFileManDlg::SelectRow(EList list, int modelRow) {
    // -1 or any row out of range clears the selection instead.
    if (modelRow < 0 || modelRow >= m_models[list]->rowCount()) {
        m_lists[list]->clearSelection();
        return;
    }
    const QModelIndex at = m_sorted[list]->mapFromSource(m_models[list]->index(modelRow, 0));
    m_lists[list]->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
}

void CFileManDlg::UpdateButtons(EList list) {
    const int row = SelectedRow(list);
    const bool any = row >= 0;
    const bool locked = any && m_models[list]->Row(row).beingWritten;
    m_buttons[list][kViewButton]->setEnabled(any);
    m_buttons[list][kRenameButton]->setEnabled(any && !locked);
    m_buttons[list][kRemoveButton]->setEnabled(any && !locked);
    for (int which : {kRenameButton, kRemoveButton}) {
        // The tooltip says why Rename and Remove are off; it is cleared otherwise.
        m_buttons[list][which]->setToolTip(locked ? kRecordingNote : "");
    }
}

void CFileManDlg::View(EList list, bool fromMenu) {
    const int row = SelectedRow(list);
    if (row < 0) {
        return;
    }
    const SOutputFileRow& file = m_models[list]->Row(row);
    // The buttons open either kind; the menu only its own list's kind.
    const bool opens = fromMenu
                           ? file.name.find(list == kVideos ? ".avi" : ".jpg") != std::string::npos
                           : CanViewOutputFile(file.name);
    if (opens && m_open) {
        m_open(file.Path());
    }
}

void CFileManDlg::Remove(EList list) {
    const int row = SelectedRow(list);
    if (row < 0) {
        return;
    }
    SOutputFileRow& file = m_models[list]->Row(row);
    const std::string path = file.Path();
    if (!m_notifier.Ask(kMessageBoxTitle, RemoveQuestionText(path), false)) {
        return;
    }
    // The flag is checked again just before removing, so a recording that began after Fill is
    // seen; a true flag is never cleared here.
    file.beingWritten = file.beingWritten || (m_beingWritten && m_beingWritten(path));
    // An empty result means the file was removed; otherwise it is the message to show.
    const std::string failed = RemoveOutputFile(file);
    if (!failed.empty()) {
        // The file is still there, so its row stays.
        m_notifier.Show(kMessageBoxTitle, failed, CUserNotifier::EIcon::Information);
        m_models[list]->RowChanged(row);
        UpdateButtons(list);
        return;
    }
    // The row above takes the selection, or the new first row.
    const int viewRow = m_sorted[list]->mapFromSource(m_models[list]->index(row, 0)).row();
    m_models[list]->RemoveRow(row);
    const int next = std::max(0, viewRow - 1);
    // Nothing is selected when the list is now empty.
    if (next < m_sorted[list]->rowCount()) {
        SelectRow(list, m_sorted[list]->mapToSource(m_sorted[list]->index(next, 0)).row());
    }
    UpdateButtons(list);
}

void CFileManDlg::Rename(EList list) {
    const int row = SelectedRow(list);
    if (row < 0) {
        return;
    }
    SOutputFileRow& file = m_models[list]->Row(row);
    CRenameDlg rename(file, m_notifier, this);
    if (rename.exec() != QDialog::Accepted) {
        return;
    }
    // Rechecked for the same reason as in Remove, after the rename dialog closed.
    file.beingWritten = file.beingWritten || (m_beingWritten && m_beingWritten(file.Path()));
    const std::string failed = RenameOutputFile(file, rename.NewName());
    if (!failed.empty()) {
        m_notifier.Show(kMessageBoxTitle, failed, CUserNotifier::EIcon::Information);
    }
    // The row is refreshed even on failure, since its recording flag may have changed just above.
    m_models[list]->RowChanged(row);
    UpdateButtons(list);
}
