#pragma once

#include "forms/LogView.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QSortFilterProxyModel>

#include <functional>
#include <string>

class CUserNotifier;
class QLineEdit;
class QPushButton;
class QTableView;

// The log browser's list: "Date-Time" and "Message", newest first. Rows come
// in a day at a time as the view scrolls to them (canFetchMore / fetchMore).
class CLogBrowserModel : public QAbstractTableModel {
public:
    enum EColumn { kDateTime, kMessage, kColumnCount };

    CLogBrowserModel(CLogView view, QObject* parent);

    CLogView& View() { return m_view; }
    SLogViewRow Row(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    // The view reads lazily, so even a const look may read a day's file.
    mutable CLogView m_view;
    // The rows announced to the views so far.
    int m_rows = 0;
};

// Keeps the rows holding a text in either column (ASCII letters in any case).
class CLogFilterModel : public QSortFilterProxyModel {
public:
    explicit CLogFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {}
    void SetText(const QString& text);
    bool HasText() const { return !m_needle.empty(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    std::string m_needle; // lower case
};

// The Log Browser: the event log's lines, the unsaved ones and the saved
// daily files, newest first, with "Browse" to open the log folder in the
// desktop's file manager. It opens without blocking the controller.
class CLogBrowserDialog : public QDialog {
public:
    // Opens a folder in the desktop's file manager; false when it could not.
    using OpenFolderFn = std::function<bool(const std::string& folder)>;

    // `browseFolder`: the folder "Browse" opens (the log folder setting).
    CLogBrowserDialog(CLogView view, std::string browseFolder, CUserNotifier& notifier,
                      QWidget* parent);

    void SetFolderOpener(OpenFolderFn open) { m_open = std::move(open); }
    // What "Browse" does.
    void Browse();
    // Shows only the lines holding `text`; older days are searched a day per
    // turn of the event loop until a screen is filled.
    void SetFilter(const QString& text);

    QSize sizeHint() const override;

    QTableView* List() const { return m_list; }
    CLogBrowserModel* Model() const { return m_model; }
    CLogFilterModel* Filtered() const { return m_filter; }
    QLineEdit* FilterBox() const { return m_filterBox; }
    QPushButton* BrowseButton() const { return m_browse; }

    // Rows a search fills before it stops reading older days.
    static constexpr int kSearchScreenRows = 100;

private:
    void SearchOlderDays();

    std::string m_browseFolder;
    CUserNotifier& m_notifier;
    OpenFolderFn m_open;
    CLogBrowserModel* m_model = nullptr;
    CLogFilterModel* m_filter = nullptr;
    QTableView* m_list = nullptr;
    QLineEdit* m_filterBox = nullptr;
    QPushButton* m_browse = nullptr;
    bool m_searchQueued = false;
    // The filtered rows before the latest day came in.
    int m_shownBeforeFetch = -1;
};
