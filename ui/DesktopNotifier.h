#pragma once

#include "app/WindowHost.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>

class CNotificationPopup;
class QDBusPendingCallWatcher;

// Motion notices on the desktop: through the freedesktop notification
// service (org.freedesktop.Notifications on the session bus) with the
// snapshot as the notice's picture and a default action, or, where no such
// service answers, a small pop-up of Vigilo's own in the lower-right corner.
// Either one, clicked, shows the notice's camera.
class CDesktopNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";
    // How long the own pop-up stays before it fades, and the notice's
    // expiry asked of the service.
    static constexpr int kShowMs = 6000;

    explicit CDesktopNotifier(QDBusConnection bus, QObject* parent = nullptr);
    ~CDesktopNotifier() override;

    // What a click on a notice does: show the camera in `slot`.
    void SetActivate(std::function<void(int slot)> activate) { m_activate = std::move(activate); }

    void Notify(const SMotionNotice& notice);

    // The own pop-up shown last (null once it closed).
    CNotificationPopup* Popup() const;
    // Notices the service took, by its id.
    std::size_t Sent() const { return m_sent; }

    static QString Title(const SMotionNotice& notice);
    static QString Body(const SMotionNotice& notice);

private Q_SLOTS:
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

private:
    void ShowPopup(const SMotionNotice& notice);

    QDBusConnection m_bus;
    std::function<void(int slot)> m_activate;
    // The service's notice id -> the slot it shows.
    std::map<uint, int> m_slots;
    QPointer<CNotificationPopup> m_popup;
    std::size_t m_sent = 0;
};
