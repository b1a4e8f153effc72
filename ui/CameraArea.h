#pragma once

#include "app/ViewModes.h"

#include <QWidget>

#include <vector>

class CCameraView;
class CMainDlg;

// The camera area of a view mode: one view (single), a row or column of
// three or four (strip, laid along the area's long side), or a square grid
// of 1, 4, 9 or 16. It shows the page of slots that holds the current slot.
class CCameraArea : public QWidget {
public:
    CCameraArea(CMainDlg& dlg, QWidget* parent);

    void SetLayout(EViewArea kind, int cells);
    EViewArea Kind() const { return m_kind; }
    // Follows the current slot and refreshes every view; `force` redraws
    // even views whose frame did not change.
    void Refresh(bool force);
    const std::vector<CCameraView*>& Views() const { return m_views; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PlaceViews();

    CMainDlg& m_dlg;
    EViewArea m_kind = EViewArea::Single;
    std::vector<CCameraView*> m_views;
};
