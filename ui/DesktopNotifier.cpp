/*
 * Shows motion notices through the freedesktop notification service on the session bus, or through
 * an own pop-up when the bus is not connected or the Notify call fails or times out. Notify sends
 * the call asynchronously. Its reply carries the service's notice id, which is mapped to the
 * camera slot in m_slots, and m_sent is counted. An ActionInvoked signal for a known id removes
 * the id and passes the slot to the activate callback. NotificationClosed only drops the id.
 * Clicking a pop-up calls the same callback with the slot it was made for.
 */
#include "ui/DesktopNotifier.h"

#include "ui/NotificationPopup.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>
#include <QVariantMap>

namespace {

// The actions list alternates keys and labels, so this key paired with "Show camera" in Notify
// forms one action; "default" is the key servers report for a click on the notice itself.
constexpr const char* kDefaultAction = "default";
// A service that does not answer in this long counts as none.
constexpr int kCallTimeoutMs = 3000;

} // namespace

CDesktopNotifier::CDesktopNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {
    // Without a connection no signals are subscribed, and Notify always takes the pop-up path.
    if (m_bus.isConnected()) {
        // Any sender: the service may start (or be replaced) after Vigilo.
        m_bus.connect(QString(), kPath, kInterface, "ActionInvoked", this,
                      SLOT(OnActionInvoked(uint, QString)));
        m_bus.connect(QString(), kPath, kInterface, "NotificationClosed", this,
                      SLOT(OnClosed(uint, uint)));
    }
}

// m_popup is a QPointer, so it is null once the pop-up was destroyed; a pop-up still open is
// closed because its click callback refers to this notifier.
CDesktopNotifier::~CDesktopNotifier() {
    if (m_popup != nullptr) {
        m_popup->close();
    }
}

QString CDesktopNotifier::Title(const SMotionNotice& notice) {
    return "Motion: " + QString::fromStdString(notice.cameraName);
}

QString CDesktopNotifier::Body(const SMotionNotice& notice) {
    return "Motion was detected at " + QString::fromStdString(notice.timeText) + ".";
}

void CDesktopNotifier::Notify(const SMotionNotice& notice) {
    if (!m_bus.isConnected()) {
        ShowPopup(notice);
        return;
    }
    QVariantMap hints;
    if (!notice.snapshotPath.empty()) {
        hints["image-path"] =
            QUrl::fromLocalFile(QString::fromStdString(notice.snapshotPath)).toString();
    }
    hints["category"] = QString("device");
    hints["desktop-entry"] = QString("vigilo");
    // Notify's arguments in order: app name, replaces id 0 (a new notice), icon, summary, body,
    // actions, hints, and expiry in ms (6000).
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    call << QString("Vigilo") << uint(0) << QString("vigilo") << Title(notice) << Body(notice)
         << QStringList{kDefaultAction, "Show camera"} << hints << int(kShowMs);
    // A service that does not answer within 3000 ms gives an error reply, so the lambda below
    // falls back to the pop-up.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notice](QDBusPendingCallWatcher* done) {
                QDBusPendingReply<uint> reply = *done;
                // The watcher is deleted later because it is still emitting the signal that runs
                // this lambda.
                done->deleteLater();
                if (reply.isError()) {
                    // No service runs (or it failed): the notice is still shown.
                    ShowPopup(notice);
                    return;
                }
                // The service's id is what ActionInvoked and NotificationClosed report; a reused
                // id overwrites the earlier slot.
                m_slots[reply.value()] = notice.slot;
                ++m_sent;
            });
}

void CDesktopNotifier::ShowPopup(const SMotionNotice& notice) {
    if (m_popup != nullptr) {
        m_popup->close();
    }
    // Only the slot is captured, not the whole notice, since the click needs nothing else.
    const int slot = notice.slot;
    m_popup =
        new CNotificationPopup(Title(notice), Body(notice),
                               QString::fromStdString(notice.snapshotPath), kShowMs, [this, slot] {
                                   if (m_activate) {
                                       m_activate(slot);
                                   }
                               });
    m_popup->show();
}

CNotificationPopup* CDesktopNotifier::Popup() const {
    return m_popup;
}

void CDesktopNotifier::OnActionInvoked(uint id, const QString& action) {
    const auto found = m_slots.find(id);
    if (found == m_slots.end()) {
        return; // another program's notice
    }
    (void)action; // the default action and "Show camera" both show it
    const int slot = found->second;
    // Erased before the callback runs, so a later action or close for the same id finds nothing.
    m_slots.erase(found);
    if (m_activate) {
        m_activate(slot);
    }
}

void CDesktopNotifier::OnClosed(uint id, uint reason) {
    (void)reason;
    // Erasing an id that is not in the map does nothing, so other programs' closes are harmless.
    m_slots.erase(id);
}
