/*
 * Shows the event log in a table with a find box. CLogBrowserModel wraps a CLogView and tells the
 * table about rows only as it reads them, through canFetchMore and fetchMore. CLogFilterModel sits
 * between the model and the table and keeps the rows whose date or message holds the find text.
 * Row scrolling alone does not reach days with matches, so the dialog follows each new text and
 * each row insertion with SearchOlderDays. That method queues one fetch per event-loop turn until
 * a screen of matches shows or no day is left.
 */
#include "ui/LogBrowserDialog.h"

#include "app/UserNotifier.h"
#include "base/AppName.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <filesystem>

namespace {

constexpr const char* kColumnTitles[] = {"Date-Time", "Message"};
constexpr int kMessageWidth = 420;
// Rows read when the browser opens: more than a screen, so it shows full.
constexpr std::size_t kFirstRows = 200;

// Only ASCII capitals are lowered, and every other byte passes unchanged. Non-ASCII letters
// therefore match only in the same case.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the text side is lowered, so the needle must already be lower case, as SetText makes it. An
// empty needle matches anything.
bool Holds(const std::string& text, const std::string& needle) {
    return std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                       [](char a, char b) { return Lower(a) == b; }) != text.end();
}

} // namespace

CLogBrowserModel::CLogBrowserModel(CLogView view, QObject* parent)
    : QAbstractTableModel(parent), m_view(std::move(view)) {
    // Qt counts rows as int, so a larger count is capped at INT_MAX.
    m_view.FetchAtLeast(kFirstRows);
    m_rows = static_cast<int>(std::min<std::size_t>(m_view.RowCount(), INT_MAX));
}

SLogViewRow CLogBrowserModel::Row(int row) const {
    // A row out of range gives a default row, whose empty strings match no non-empty needle.
    if (row < 0 || row >= m_rows) {
        return {};
    }
    return m_view.Row(static_cast<std::size_t>(row));
}

int CLogBrowserModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int CLogBrowserModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant CLogBrowserModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows) {
        return {};
    }
    const bool message = index.column() == kMessage;
    // The tool tip is offered only for the message column, so a message cut off by the column
    // width can be read whole.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole ||
        (role == Qt::ToolTipRole && message)) {
        const SLogViewRow row = Row(index.row());
        return QString::fromStdString(message ? row.message : row.dateTime);
    }
    return {};
}

QVariant CLogBrowserModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kColumnCount) {
        return QString(kColumnTitles[section]);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool CLogBrowserModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_view.CanFetchMore() && m_rows < INT_MAX;
}

void CLogBrowserModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid()) {
        return;
    }
    // An empty or unreadable day adds nothing; go on to one that has rows, or
    // the view, which asks again only when it scrolls, would stop here.
    std::size_t added = 0;
    while (added == 0 && m_view.CanFetchMore()) {
        added = m_view.FetchMore();
    }
    // The cap keeps m_rows within int. For example, with m_rows at INT_MAX - 5 and 10 rows added,
    // only 5 are announced.
    const int count = static_cast<int>(std::min<std::size_t>(added, INT_MAX - m_rows));
    if (count == 0) {
        return;
    }
    // The count grows between begin and end, so the table and the proxy see the new rows appear at
    // the end.
    beginInsertRows({}, m_rows, m_rows + count - 1);
    m_rows += count;
    endInsertRows();
}

void CLogFilterModel::SetText(const QString& text) {
    std::string needle = text.toStdString();
    std::transform(needle.begin(), needle.end(), needle.begin(), Lower);
    // Text that differs only in ASCII case, such as "Error" after "error", gives the same needle
    // and skips re-filtering.
    if (needle == m_needle) {
        return;
    }
    m_needle = std::move(needle);
    // Runs filterAcceptsRow again over every source row read so far.
    invalidateRowsFilter();
}

bool CLogFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (m_needle.empty()) {
        return true;
    }
    // The static_cast relies on the source being a CLogBrowserModel, as the dialog sets it up.
    const auto* model = static_cast<const CLogBrowserModel*>(sourceModel());
    const SLogViewRow row = model->Row(sourceRow);
    return Holds(row.message, m_needle) || Holds(row.dateTime, m_needle);
}

CLogBrowserDialog::CLogBrowserDialog(CLogView view, std::string browseFolder,
                                     CUserNotifier& notifier, QWidget* parent)
    : QDialog(parent), m_browseFolder(std::move(browseFolder)), m_notifier(notifier) {
    setWindowTitle("Log Browser");
    setObjectName("log-browser");
    // The default opener, which SetFolderOpener may replace.
    m_open = [](const std::string& folder) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
    };
    auto* layout = new QVBoxLayout(this);

    auto* findRow = new QHBoxLayout;
    m_filterBox = new QLineEdit(this);
    m_filterBox->setClearButtonEnabled(true);
    m_filterBox->setPlaceholderText("Lines holding this text");
    m_filterBox->setAccessibleName("Find");
    auto* findLabel = new QLabel("&Find:", this);
    findLabel->setBuddy(m_filterBox);
    findRow->addWidget(findLabel);
    findRow->addWidget(m_filterBox, 1);
    layout->addLayout(findRow);

    m_list = new QTableView(this);
    // The model and the proxy are children of the table and are deleted with it.
    m_model = new CLogBrowserModel(std::move(view), m_list);
    m_filter = new CLogFilterModel(m_list);
    m_filter->setSourceModel(m_model);
    m_list->setModel(m_filter);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setShowGrid(true);
    m_list->setWordWrap(false);
    m_list->setAccessibleName("Log lines");
    // Fixed row heights: nothing measures the rows, so a year of lines scrolls
    // as quickly as a day.
    QHeaderView* rows = m_list->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is one text line high plus a small margin, since word wrap is off.
    rows->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    QHeaderView* columns = m_list->horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setStretchLastSection(true);
    // Wider than the design's 105 pixels: the whole time stamp shows.
    m_list->setColumnWidth(CLogBrowserModel::kDateTime,
                           m_list->fontMetrics().horizontalAdvance("0000-00-00 00:00:00") + 16);
    m_list->setColumnWidth(CLogBrowserModel::kMessage, kMessageWidth);
    layout->addWidget(m_list, 1);

    auto* bottom = new QHBoxLayout;
    m_browse = new QPushButton("&Browse", this);
    m_browse->setAccessibleName("Browse");
    m_browse->setToolTip("Open the log folder in the file manager");
    bottom->addWidget(m_browse);
    bottom->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    // Enter in the find box must not close the browser or open the folder.
    for (QPushButton* button : {m_browse, buttons->button(QDialogButtonBox::Close)}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    connect(m_browse, &QPushButton::clicked, this, [this] { Browse(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_filterBox, &QLineEdit::textChanged, this,
            [this](const QString& text) { SetFilter(text); });
    // Connected after the filter's own handler, so the filtered count is current.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this] { m_shownBeforeFetch = m_filter->rowCount(); });
    // Each fetch that adds rows leads to another check, which chains the search from day to day.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { SearchOlderDays(); });
}

QSize CLogBrowserDialog::sizeHint() const {
    // Fits an 800 x 600 screen with both columns in full.
    return {680, 460};
}

void CLogBrowserDialog::Browse() {
    std::error_code error;
    // The error_code overload does not throw, and a missing or unreadable path counts as no
    // folder, so the opener is never called for it.
    if (std::filesystem::is_directory(m_browseFolder, error) && m_open(m_browseFolder)) {
        return;
    }
    m_notifier.Show(kMessageBoxTitle, "The log folder \"" + m_browseFolder + "\" cannot be opened.",
                    CUserNotifier::EIcon::Warning);
}

void CLogBrowserDialog::SetFilter(const QString& text) {
    m_filter->SetText(text);
    // A new text starts its own comparison, so a count left from the old text cannot stop the
    // search.
    m_shownBeforeFetch = -1;
    SearchOlderDays();
}

void CLogBrowserDialog::SearchOlderDays() {
    // m_searchQueued allows only one pending fetch at a time. With no text, the filter shows every
    // row and nothing needs searching.
    if (m_searchQueued || !m_filter->HasText() || !m_model->canFetchMore({})) {
        return;
    }
    // Go on while the screen is not full, or while the last day read (the list
    // scrolled to its end) brought no match, which no further scroll could ask for.
    const int shown = m_filter->rowCount();
    // For example, 120 shown after 100 before the fetch stops the search. 120 shown with 120
    // before means the last day matched nothing, so the search goes on.
    if (shown >= kSearchScreenRows && shown != m_shownBeforeFetch) {
        return;
    }
    m_searchQueued = true;
    // The fetch waits for the next event-loop turn so typing and painting carry on. The text is
    // checked again because it may have been cleared meanwhile.
    QTimer::singleShot(0, this, [this] {
        m_searchQueued = false;
        if (m_filter->HasText() && m_model->canFetchMore({})) {
            m_model->fetchMore({});
        }
    });
}
