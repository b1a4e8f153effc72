/*
 * Lays out the camera views of the current view mode inside the area and keeps each view pointed
 * at its slot. SetLayout adds or deletes views to reach the cell count, and then places and
 * redraws them. PlaceViews is also called on every resize. Refresh maps view i to slot first-shown
 * + i and redraws it when forced or when the view state marks that slot. It also posts a message
 * for each marked slot once the view has drawn it.
 */
#include "ui/CameraArea.h"

#include "app/MainDlg.h"
#include "app/Messages.h"
#include "ui/CameraView.h"

#include <QPainter>

#include <cmath>

CCameraArea::CCameraArea(CMainDlg& dlg, QWidget* parent) : QWidget(parent), m_dlg(dlg) {
    // The paint event fills the whole rect, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName("Cameras");
}

void CCameraArea::SetLayout(EViewArea kind, int cells) {
    m_kind = kind;
    while (static_cast<int>(m_views.size()) > cells) {
        delete m_views.back();
        m_views.pop_back();
    }
    while (static_cast<int>(m_views.size()) < cells) {
        auto* view = new CCameraView(m_dlg, this);
        view->show();
        m_views.push_back(view);
    }
    PlaceViews();
    Refresh(true);
}

void CCameraArea::resizeEvent(QResizeEvent*) {
    PlaceViews();
}

void CCameraArea::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(0x0a, 0x0a, 0x0a));
}

void CCameraArea::PlaceViews() {
    const int count = static_cast<int>(m_views.size());
    if (count == 0) {
        return;
    }
    int columns = 1;
    int rows = 1;
    if (m_kind == EViewArea::Grid) {
        // A square grid: 4 views give 2 × 2 and 9 give 3 × 3; a count that is not a square is
        // rounded to the nearest side.
        columns = rows = static_cast<int>(std::lround(std::sqrt(count)));
    } else if (m_kind == EViewArea::Strip) {
        (width() >= height() ? columns : rows) = count;
    }
    const int gap = count > 1 ? 2 : 0;
    for (int i = 0; i < count; ++i) {
        const int column = i % columns;
        const int row = i / columns;
        // Cells share width + gap, so the gaps fall only between cells. With a width of 802, 2
        // columns and a gap of 2, the cells are 0..400 and 402..802.
        const int left = column * (width() + gap) / columns;
        const int right = (column + 1) * (width() + gap) / columns - gap;
        const int top = row * (height() + gap) / rows;
        const int bottom = (row + 1) * (height() + gap) / rows - gap;
        m_views[i]->setGeometry(left, top, right - left, bottom - top);
    }
}

void CCameraArea::Refresh(bool force) {
    const CViewState& view = m_dlg.View();
    const int first = view.FirstShownSlot();
    const int current = view.CurrentSlot();
    const bool marked = force;
    for (size_t i = 0; i < m_views.size(); ++i) {
        CCameraView* cameraView = m_views[i];
        const int slot = first + static_cast<int>(i);
        // Views past the last slot get -1 and show no slot.
        cameraView->SetSlot(slot < kSlotCount ? slot : -1);
        // The current-slot highlight is drawn only when more than one view is shown.
        cameraView->SetCurrent(m_views.size() > 1 && slot == current);
        const bool redraw = marked || (slot < kSlotCount && view.RedrawMarks()[slot] != 0);
        cameraView->Refresh(redraw);
        if (slot < kSlotCount && view.RedrawMarks()[slot] != 0) {
            // The view drew its slot (2208).
            m_dlg.Loop().Post(kMsgClearSlotRefresh, 0, slot);
        }
    }
}
