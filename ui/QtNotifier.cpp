/*
 * Shows the controller's notices and questions as Qt message boxes. A notice is opened with
 * open(), which returns at once, and the box deletes itself when it is closed. A question runs
 * exec() and waits for the answer.
 */
#include "ui/QtNotifier.h"

#include "ui/Look.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace {

QMessageBox::Icon BoxIcon(CUserNotifier::EIcon icon) {
    switch (icon) {
    case CUserNotifier::EIcon::Information:
        return QMessageBox::Information;
    case CUserNotifier::EIcon::Warning:
        return QMessageBox::Warning;
    case CUserNotifier::EIcon::Error:
        return QMessageBox::Critical;
    case CUserNotifier::EIcon::Question:
        return QMessageBox::Question;
    }
    // Reached only for a value outside the four listed, which gives a box without an icon.
    return QMessageBox::NoIcon;
}

bool OnGuiThread() {
    // False when no application object exists, so Show then drops the notice and Ask returns the
    // default answer.
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

void CQtNotifier::Show(const std::string& title, const std::string& text, EIcon icon) {
    const QString qTitle = QString::fromStdString(title);
    const QString qText = QString::fromStdString(text);
    if (OnGuiThread()) {
        ShowNow(qTitle, qText, icon);
        return;
    }
    if (QCoreApplication::instance() != nullptr) {
        // The lambda holds its own copies of the texts, so they outlive the caller's strings, and
        // it runs later on the application object's thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, qTitle, qText, icon] { ShowNow(qTitle, qText, icon); }, Qt::QueuedConnection);
    }
}

void CQtNotifier::ShowNow(const QString& title, const QString& text, EIcon icon) {
    // m_parent is a QPointer, so once the parent window has been destroyed the box opens without a
    // parent.
    auto* box = new QMessageBox(BoxIcon(icon), title, text, QMessageBox::Ok, m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName("vigiloNotice");
    CentreOnWindow(box, m_parent);
    box->open();
}

bool CQtNotifier::Ask(const std::string& title, const std::string& text, bool defaultAnswer) {
    if (!OnGuiThread()) {
        return defaultAnswer;
    }
    QMessageBox box(QMessageBox::Question, QString::fromStdString(title),
                    QString::fromStdString(text), QMessageBox::Ok | QMessageBox::Cancel, m_parent);
    box.setObjectName("vigiloQuestion");
    box.setDefaultButton(defaultAnswer ? QMessageBox::Ok : QMessageBox::Cancel);
    CentreOnWindow(&box, m_parent);
    // exec runs a nested event loop until the box closes; Cancel, Esc or closing the box all
    // return false.
    return box.exec() == QMessageBox::Ok;
}
