#pragma once

#include "config/CameraData.h"

#include <QDialog>

#include <vector>

class CMainDlg;
class ICameraPage;
class QPushButton;
class QTabWidget;

// A camera's settings: a tab per page over a copy of the camera's record.
// "OK" and "Apply" save every page into the copy and hand it to the
// controller, which checks it and, when it passes, stores the file and uses
// the new values at once; "Default" resets the copy after asking.
//
// The second mode edits a record that is not in the camera table yet (the
// add-camera wizard's "customize the settings"): "OK" checks it as a new
// camera and writes it back into that record; nothing is applied or stored.
class CCameraSettingsDialog : public QDialog {
public:
    CCameraSettingsDialog(CMainDlg& dlg, int camera, QWidget* parent);
    CCameraSettingsDialog(CMainDlg& dlg, CCameraData& record, QWidget* parent);
    ~CCameraSettingsDialog() override;

    // Adds a tab; `page` must be a QWidget. `message` is the command message
    // that opens the dialog on this page (2175 ... 2201), 0 for none.
    void AddPage(ICameraPage* page, unsigned message);
    // Selects the page of a command message; false when no page has it.
    bool OpenPage(unsigned message);

    // The camera edited (-1 for a record that is not in the table).
    int Camera() const { return m_camera; }
    const CCameraData& Copy() const { return m_copy; }
    QTabWidget* Tabs() const { return m_tabs; }
    ICameraPage* CurrentPage() const;
    // The page of a given class (the pages are not QObject-registered types,
    // so findChild cannot tell them apart).
    template <class Page> Page* FindPage() const {
        for (const SPage& page : m_pages) {
            if (auto* found = dynamic_cast<Page*>(page.page)) {
                return found;
            }
        }
        return nullptr;
    }

    // The buttons' work, callable as a click does it. Apply returns whether
    // the settings were taken.
    bool Apply();
    void ResetToDefaults();

    void done(int result) override;

private:
    CCameraSettingsDialog(CMainDlg& dlg, int camera, CCameraData* record, QWidget* parent);
    void LoadPages();
    void SavePages();
    // The table position of the camera opened, found again by name if the
    // camera manager moved it meanwhile; -1 when it is gone.
    int CurrentIndex() const;

    CMainDlg& m_dlg;
    int m_camera = -1;
    CCameraData* m_record = nullptr;
    CCameraData m_copy;
    // The name the camera had in the table when the dialog opened.
    std::string m_openedName;
    QTabWidget* m_tabs = nullptr;
    struct SPage {
        ICameraPage* page;
        QWidget* widget;
        unsigned message;
    };
    std::vector<SPage> m_pages;
    int m_shownTab = -1;
};
