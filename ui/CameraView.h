#pragma once

#include "ui/ViewPicture.h"

#include <QImage>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class CMainDlg;
class CStateMarks;

// One camera's view: the slot's live picture, oriented and captioned, or a
// line saying why there is none; below it a bar with the slot's buttons
// (snapshot, record, alert services, remote monitoring) and, in its corner,
// the lit state marks. It reads the controller and posts its messages; the
// one setting it changes itself, the camera's view type, goes through the
// controller's door for camera settings. The view-type buttons sit in the
// picture's top right corner while the pointer or the keyboard focus is in
// the view, so they never cover a picture that is only being watched.
class CCameraView : public QWidget {
public:
    // Why a view shows no picture; empty while it does.
    static QString NoPictureText(const CMainDlg& dlg, int slot);

    CCameraView(CMainDlg& dlg, QWidget* parent);

    void SetSlot(int slot);
    int Slot() const { return m_slot; }
    void SetCurrent(bool current);
    // A short flash over the picture: a snapshot of it was taken.
    void Flash();
    bool IsFlashing() const { return m_flash; }
    // The width the bar's own buttons and marks take, from its left edge.
    int BarUsedWidth() const;
    // The four state marks, in drawing order.
    std::vector<QWidget*> MarkWidgets() const;
    // Takes the slot's newest frame when a new one came (the display
    // clock's rate), and brings the marks and buttons up to date.
    void Refresh(bool force);
    // The last picture drawn, at the view's pixel size; null when none.
    const QImage& Picture() const { return m_picture.Picture(); }
    // The picture shows motion painted in by a motion view.
    bool IsHighlighted() const { return m_picture.Highlighted(); }
    // The state marks as drawn: recording, alert services, monitoring, motion.
    struct SMarks {
        bool recording = false;
        bool alerts = false;
        bool monitoring = false;
        bool motion = false;
        bool operator==(const SMarks&) const = default;
    };
    SMarks Marks() const { return m_marks; }

    QToolButton* SnapshotButton() const { return m_snapshot; }
    QToolButton* RecordButton() const { return m_record; }
    QToolButton* AlertButton() const { return m_alert; }
    QToolButton* MonitorButton() const { return m_monitor; }
    // The button that sets view type `viewType` (0 to 5); null for others.
    QToolButton* ViewTypeButton(int viewType) const;
    QWidget* ViewTypeButtons() const { return m_viewTypes; }
    // Stores `viewType` as the camera's, at once; false when the slot has no
    // camera or the controller refused (the user was told why).
    bool SetViewType(int viewType);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QToolButton* MakeButton(const QIcon& icon, const QString& name, bool checkable);
    QRect PictureArea() const;
    bool DrawFrame();
    void UpdateButtons();
    void UpdateViewTypes();
    void PlaceViewTypes();

    CMainDlg& m_dlg;
    int m_slot = -1;
    bool m_current = false;
    bool m_flash = false;
    CViewPicture m_picture;
    // The camera the picture's motion views were drawing, -1 for none.
    int m_pictureCamera = -1;
    uint64_t m_sequence = 0;
    QString m_noPicture;
    SMarks m_marks;
    QWidget* m_bar = nullptr;
    CStateMarks* m_markWidget = nullptr;
    QToolButton* m_snapshot = nullptr;
    QToolButton* m_record = nullptr;
    QToolButton* m_alert = nullptr;
    QToolButton* m_monitor = nullptr;
    QWidget* m_viewTypes = nullptr;
    std::array<QToolButton*, 6> m_viewTypeButtons{};
    bool m_hovered = false;
    // The state each toggle's tooltip and icon were last set for, -1 before
    // the first.
    std::array<int, 3> m_toggleShown{-1, -1, -1};
};
