#pragma once

#include "app/UserNotifier.h"

#include <QPointer>
#include <QWidget>

// Message boxes as Qt dialogs. Notices open without blocking, so the
// controller's loop keeps running while one is shown; questions wait for the
// answer. From a thread other than the GUI's a notice is handed to the GUI
// thread and a question gets its default answer.
class CQtNotifier : public CUserNotifier {
public:
    void SetParent(QWidget* parent) { m_parent = parent; }

    void Show(const std::string& title, const std::string& text, EIcon icon) override;
    bool Ask(const std::string& title, const std::string& text, bool defaultAnswer) override;

private:
    void ShowNow(const QString& title, const QString& text, EIcon icon);

    QPointer<QWidget> m_parent;
};
