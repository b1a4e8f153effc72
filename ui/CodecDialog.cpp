/*
 * Shows the codec picker: one table row per codec, with its name as the text and its handler text
 * as the tool tip, plus a read-only box naming the current choice. The CCodecChoice member holds
 * the state. Opened with the camera and the list, it gives the row to preselect and the current
 * name. Selection changes and clicks pass a row to Choose, which updates the choice and the box,
 * and accept closes the dialog only when Confirm agrees.
 */
#include "ui/CodecDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

CCodecDialog::CCodecDialog(const CCameraData& camera, const std::vector<SCodecInfo>& codecs,
                           QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Select Video Compression Codec");
    setObjectName("codecDialog");
    m_choice.Open(camera, codecs);

    auto* layout = new QVBoxLayout(this);
    m_list = new QTableWidget(static_cast<int>(codecs.size()), 1, this);
    m_list->setHorizontalHeaderLabels({"Codec Name"});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 400);
    m_list->setAccessibleName("Codec Name");
    for (std::size_t row = 0; row < codecs.size(); ++row) {
        auto* item = new QTableWidgetItem(QString::fromStdString(codecs[row].name));
        item->setToolTip(QString::fromStdString(codecs[row].handlerText));
        m_list->setItem(static_cast<int>(row), 0, item);
    }
    // A negative row from the choice leaves the table without a selection, and the box shows
    // whatever name the choice reports.
    if (m_choice.SelectedRow() >= 0) {
        m_list->selectRow(m_choice.SelectedRow());
    }
    layout->addWidget(m_list);

    auto* form = new QFormLayout;
    m_current = new QLineEdit(QString::fromStdString(m_choice.CurrentName()), this);
    m_current->setReadOnly(true);
    m_current->setAccessibleName("Current Selected Codec:");
    // The "&u" makes Alt+U move focus to the buddy box.
    auto* label = new QLabel("C&urrent Selected Codec:", this);
    label->setBuddy(m_current);
    form->addRow(label, m_current);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // A click, a double-click or the keys move the choice; only "OK" closes.
    // Focus alone moves the current cell without selecting it, so the
    // selection, not the current cell, is what chooses.
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] {
        const QList<QTableWidgetItem*> selected = m_list->selectedItems();
        if (!selected.isEmpty()) {
            Choose(selected.front()->row());
        }
    });
    // Also chooses on a click, including a click on a row already selected, where no
    // selection-change signal fires.
    connect(m_list, &QTableWidget::cellClicked, this, [this](int row, int) { Choose(row); });
    resize(460, 360);
}

// Negative rows are ignored, so the choice and the box stay as they were.
void CCodecDialog::Choose(int row) {
    if (row < 0) {
        return;
    }
    m_choice.Choose(row);
    m_current->setText(QString::fromStdString(m_choice.CurrentName()));
}

// When Confirm refuses, the dialog stays open with the choice unchanged; only a confirmed choice
// lets ApplyTo be used after closing.
void CCodecDialog::accept() {
    if (!m_choice.Confirm()) {
        return;
    }
    QDialog::accept();
}
