/*
 * Shows the camera table as a list in display order and carries out the "Camera Manager" buttons.
 * CCameraManagerOrder holds the shown order, and the table model reads every row and cell from it.
 * Up and Down change only that order; it is written to the table on "Close", and only if some row
 * moved. Delete goes through the controller at once. After an add, an edit or a return to the
 * window, the model is reset and the selected row is restored by number.
 */
#include "ui/CameraManagerDialog.h"

#include "app/MainDlg.h"

#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

// The list's rows: the cameras in the order the dialog shows them.
class CCameraManagerDialog::CModel : public QAbstractTableModel {
public:
    // Keeps references to the controller and the order, not copies; both belong to the dialog and
    // live as long as the model.
    CModel(const CMainDlg& dlg, const CCameraManagerOrder& order) : m_dlg(dlg), m_order(order) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_order.RowCount();
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(CCameraManagerOrder::Columns().size());
    }
    // Each cell call asks the order for the whole row's texts and returns the one for its column,
    // as plain or accessible text.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) {
            return {};
        }
        const std::vector<std::string> texts = m_order.RowTexts(m_dlg.SysData(), index.row());
        if (index.column() < 0 || index.column() >= static_cast<int>(texts.size())) {
            return {};
        }
        return QString::fromStdString(texts[index.column()]);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        const auto& columns = CCameraManagerOrder::Columns();
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= static_cast<int>(columns.size())) {
            return {};
        }
        return QString(columns[section].title);
    }
    // The rows live in the order object, so a reset has nothing to change between begin and end;
    // it only makes the view ask again.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    void RowsChanged(int first, int last) {
        // The two rows may come in either order, as Up passes a row and the one above it.
        Q_EMIT dataChanged(index(std::min(first, last), 0),
                           index(std::max(first, last), columnCount({}) - 1));
    }

private:
    const CMainDlg& m_dlg;
    const CCameraManagerOrder& m_order;
};

namespace {

QPushButton* MakeButton(const QString& text, const QString& mnemonicText, QWidget* parent) {
    auto* button = new QPushButton(mnemonicText, parent);
    button->setAccessibleName(text);
    // With auto-default off, a focused button does not become the default button, so Enter does
    // not press it.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CCameraManagerDialog::CCameraManagerDialog(CMainDlg& dlg, QWidget* parent)
    : QDialog(parent), m_dlg(dlg), m_order(dlg.SysData()) {
    setWindowTitle("Camera Manager");
    setObjectName("cameraManager");
    m_model = std::make_unique<CModel>(dlg, m_order);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);

    m_table = new QTableView(this);
    m_table->setObjectName("cameraList");
    m_table->setAccessibleName("Cameras");
    m_table->setModel(m_model.get());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setShowGrid(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Tab leaves the list for the buttons instead of moving between cells.
    m_table->setTabKeyNavigation(false);
    const auto& columns = CCameraManagerOrder::Columns();
    int width = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        m_table->setColumnWidth(static_cast<int>(i), columns[i].width);
        width += columns[i].width;
    }
    // The list is at least as wide as all its columns' set widths added up, plus a margin of 4.
    m_table->setMinimumWidth(width + 4);
    row->addWidget(m_table, 1);

    auto* buttons = new QVBoxLayout;
    row->addLayout(buttons);
    m_addButton = MakeButton("Add", "&Add", this);
    m_editButton = MakeButton("Edit", "&Edit", this);
    m_deleteButton = MakeButton("Delete", "&Delete", this);
    m_upButton = MakeButton("Up", "&Up", this);
    m_downButton = MakeButton("Down", "Do&wn", this);
    for (QPushButton* button :
         {m_addButton, m_editButton, m_deleteButton, m_upButton, m_downButton}) {
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    auto* box = new QDialogButtonBox(this);
    m_closeButton = box->addButton(QDialogButtonBox::Close);
    m_closeButton->setText("&Close");
    m_closeButton->setAccessibleName("Close");
    layout->addWidget(box);

    connect(m_addButton, &QPushButton::clicked, this, [this] { Add(); });
    connect(m_editButton, &QPushButton::clicked, this, [this] { Edit(); });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { Delete(); });
    connect(m_upButton, &QPushButton::clicked, this, [this] { Up(); });
    connect(m_downButton, &QPushButton::clicked, this, [this] { Down(); });
    connect(box, &QDialogButtonBox::rejected, this, [this] { CloseManager(); });
    connect(m_table, &QTableView::doubleClicked, this, [this] { Edit(); });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateButtons(); });
    // The Delete key deletes the selected camera, after the same question.
    auto* deleteKey = new QShortcut(QKeySequence::Delete, m_table);
    // The shortcut fires only while the list itself has focus.
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, [this] { Delete(); });

    // Reading order: the list, then the buttons from the top.
    setTabOrder(m_table, m_addButton);
    setTabOrder(m_addButton, m_editButton);
    setTabOrder(m_editButton, m_deleteButton);
    setTabOrder(m_deleteButton, m_upButton);
    setTabOrder(m_upButton, m_downButton);
    setTabOrder(m_downButton, m_closeButton);
    resize(796, 380);
    SelectRow(m_order.RowCount() > 0 ? 0 : -1);
    UpdateButtons();
}

// Members are destroyed before the QDialog base deletes its children, so without this the table
// would outlive the model.
CCameraManagerDialog::~CCameraManagerDialog() {
    // The view goes before the model it shows.
    delete m_table;
}

int CCameraManagerDialog::SelectedRow() const {
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    // Selection is single, so the first selected row is the only one; -1 means none.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CCameraManagerDialog::SelectRow(int row) {
    if (row < 0 || row >= m_order.RowCount()) {
        m_table->clearSelection();
        return;
    }
    m_table->selectRow(row);
    // The current index moves with the selection, so the keyboard continues from the selected row.
    m_table->setCurrentIndex(m_model->index(row, 0));
}

void CCameraManagerDialog::UpdateButtons() {
    const bool selected = SelectedRow() >= 0;
    m_editButton->setEnabled(selected);
    m_deleteButton->setEnabled(selected);
    // Moving needs a selected row and at least one other row.
    m_upButton->setEnabled(selected && m_order.RowCount() > 1);
    m_downButton->setEnabled(selected && m_order.RowCount() > 1);
}

void CCameraManagerDialog::Refresh() {
    // The selection is kept by row number. If the rows have shrunk below it, SelectRow clears the
    // selection.
    const int selected = SelectedRow();
    m_model->Reset();
    SelectRow(selected);
    UpdateButtons();
}

void CCameraManagerDialog::Add() {
    const int before = m_dlg.SysData().GetCameraCount();
    // With no add function set, or a wizard that was refused, nothing happens. The wizard is not
    // waited on; its finished signal brings the manager back.
    QDialog* wizard = m_add ? m_add() : nullptr;
    if (wizard != nullptr) {
        connect(wizard, &QDialog::finished, this, [this, before] { AddFinished(before); });
    }
}

void CCameraManagerDialog::AddFinished(int before) {
    // Only a larger camera count counts as an addition. The new cameras are then appended to the
    // shown order and the last row is selected.
    if (m_dlg.SysData().GetCameraCount() > before) {
        m_order.CamerasAdded(m_dlg.SysData());
        m_model->Reset();
        SelectRow(m_order.RowCount() - 1);
    } else {
        Refresh();
    }
    UpdateButtons();
}

void CCameraManagerDialog::Edit() {
    // Returns without acting when the row maps to no camera, such as a negative index.
    const int camera = m_order.CameraAt(SelectedRow());
    if (camera < 0) {
        return;
    }
    if (m_edit) {
        m_edit(camera);
    }
    Refresh();
}

void CCameraManagerDialog::Delete() {
    const int row = SelectedRow();
    if (row < 0 ||
        !m_dlg.Notifier().Ask(kMessageBoxTitle, CCameraManagerOrder::DeleteQuestion(), false)) {
        return;
    }
    int selection = -1;
    // At once, through the controller: the camera's slot stops what it ran
    // for it, and the cameras after it keep their sources under their new
    // indexes.
    m_dlg.ChangeCameraTable(
        [this, row, &selection](CSysData& sysData) { m_order.Delete(sysData, row, &selection); });
    m_model->Reset();
    SelectRow(selection);
    UpdateButtons();
}

void CCameraManagerDialog::Up() {
    const int row = SelectedRow();
    // A negative result means no move, such as Up on the first row, and nothing changes. The table
    // is not written until Close.
    const int to = m_order.Up(row);
    if (to >= 0) {
        m_model->RowsChanged(row, to);
        SelectRow(to);
    }
}

void CCameraManagerDialog::Down() {
    const int row = SelectedRow();
    const int to = m_order.Down(row);
    if (to >= 0) {
        m_model->RowsChanged(row, to);
        SelectRow(to);
    }
}

void CCameraManagerDialog::CloseManager() {
    // The guard makes Close run only once, and it also keeps changeEvent from refreshing while the
    // dialog closes.
    if (m_closing) {
        return;
    }
    m_closing = true;
    bool moved = false;
    for (int row = 0; row < m_order.RowCount(); ++row) {
        // Any row whose camera index differs from its row number means the order changed. Once one
        // is found, the short-circuit skips the remaining lookups.
        moved = moved || m_order.CameraAt(row) != row;
    }
    if (moved) {
        m_dlg.ChangeCameraTable([this](CSysData& sysData) { m_order.Close(sysData); });
    }
    // The base reject is called, not this class's override, so closing does not come back here.
    QDialog::reject();
}

void CCameraManagerDialog::reject() {
    // Escape and the window's close button close as "Close" does.
    CloseManager();
}

void CCameraManagerDialog::changeEvent(QEvent* event) {
    // Back from a settings dialog opened beside it: names and states may
    // have changed.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_closing) {
        Refresh();
    }
    QDialog::changeEvent(event);
}
