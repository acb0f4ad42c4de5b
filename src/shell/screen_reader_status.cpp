/*
 * Turns the session bus's accessibility status into on/off calls of one callback. Unless the
 * player asked for it, the constructor subscribes to changes and then asks for the status; a
 * change signal or the service's registration asks again. Answers arrive later through the event
 * loop and pass through Set, which drops repeats.
 */
#include "screen_reader_status.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QtGlobal>
#include <utility>

namespace fifteen {

namespace {

constexpr const char* AlwaysOn = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";
constexpr const char* BusService = "org.a11y.Bus";
constexpr const char* BusPath = "/org/a11y/bus";
constexpr const char* StatusInterface = "org.a11y.Status";
constexpr const char* PropertiesInterface = "org.freedesktop.DBus.Properties";

// Either flag is enough. A property absent from the reply gives an invalid QVariant, which reads
// as false.
bool SaysRunning(const QVariantMap& status) {
    return status.value("IsEnabled").toBool() || status.value("ScreenReaderEnabled").toBool();
}

} // namespace

bool JoinAccessibilityBus() {
    // Read before the variable is set below, or the answer would be true on every run. Any value
    // counts as asked, even "0", since only its presence is tested.
    const bool asked = qEnvironmentVariableIsSet(AlwaysOn);
    qputenv(AlwaysOn, "1");
    return asked;
}

ScreenReaderStatus::ScreenReaderStatus(bool playerAsked, std::function<void(bool)> onChange,
                                       QObject* parent)
    : QObject(parent), onChange_(std::move(onChange)), playerAsked_(playerAsked) {
    // The callback runs inside the constructor here, so what it uses must already exist. Nothing
    // is watched afterwards, so the state stays on.
    if (playerAsked_) {
        Set(true);
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Subscribed before the first Ask, so that a change made while the reply is under way is not
    // missed.
    bus.connect(BusService, BusPath, PropertiesInterface, "PropertiesChanged", this,
                SLOT(StatusChanged(QString, QVariantMap, QStringList)));
    // The desktop may start its accessibility bus after the game.
    auto* watcher =
        new QDBusServiceWatcher(BusService, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { Ask(); });
    Ask();
}

// Asked without waiting, and without starting the accessibility bus for it:
// a desktop that has none has no screen reader either.
void ScreenReaderStatus::Ask() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(BusService, BusPath, PropertiesInterface, "GetAll");
    call << QString(StatusInterface);
    call.setAutoStartService(false);
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QVariantMap> reply = *w;
        // A failed call leaves the last known state standing.
        if (!reply.isError()) Set(SaysRunning(reply.value()));
        w->deleteLater();
    });
}

void ScreenReaderStatus::StatusChanged(const QString& interfaceName, const QVariantMap&,
                                       const QStringList&) {
    // The change names only what changed: the whole status is asked again.
    if (interfaceName == StatusInterface) Ask();
}

void ScreenReaderStatus::Set(bool running) {
    if (running == running_) return;
    running_ = running;
    if (onChange_) onChange_(running_);
}

} // namespace fifteen
