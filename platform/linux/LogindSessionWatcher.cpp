/*
 * Turns logind's D-Bus signals into workspace notices. Sleep signals are followed at once; the
 * session's path must first be asked for, and its answer starts a subscription and a first read of
 * Active. Later values, whether read or signalled, all end in noteActive, which drops repeats. The
 * calls are asynchronous, so the constructor returns before the session is known.
 */
#include "platform/linux/LogindSessionWatcher.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QVariantMap>

#include <unistd.h>

namespace tav::platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Runs `handle` with the reply once it arrives; errors and time-outs are dropped.
template <typename Handle>
void whenAnswered(QObject* context, QDBusConnection& bus, const QDBusMessage& call, Handle handle)
{
    // The watcher is a child of `context`, which is also the connection's receiver, so no answer
    // reaches a destroyed object.
    auto* watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(call, LogindSessionWatcher::callTimeoutMilliseconds), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
        [handle = std::move(handle)](QDBusPendingCallWatcher* finished) {
            // The watcher is still emitting its own signal here, so its deletion waits for the
            // event loop.
            finished->deleteLater();
            const QDBusMessage reply = finished->reply();
            if (reply.type() == QDBusMessage::ReplyMessage)
                handle(reply);
        });
}

// A D-Bus variant as the bus delivers it: either already unwrapped or still a QDBusVariant.
QVariant unwrapped(const QVariant& value)
{
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        return qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

LogindSessionWatcher::LogindSessionWatcher(QDBusConnection bus, NoticeHandler notice, qint64 processIdentifier)
    : m_bus(std::move(bus))
    , m_notice(std::move(notice))
{
    if (!m_bus.isConnected())
        return;
    // Subscribed before the session is looked up, so sleep notices work even when no session is
    // found. The slot takes the whole QDBusMessage in order to check the signature itself; the
    // SLOT text must match its declaration.
    m_bus.connect(service, managerPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
        SLOT(prepareForSleep(QDBusMessage)));
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, managerPath, managerInterface, QStringLiteral("GetSessionByPID"));
    // The method takes an unsigned 32-bit id, hence the cast. The default 0, like any negative
    // value, selects this process.
    call << quint32(processIdentifier > 0 ? processIdentifier : ::getpid());
    whenAnswered(this, m_bus, call, [this](const QDBusMessage& reply) {
        const QList<QVariant> arguments = reply.arguments();
        if (arguments.size() == 1 && arguments.first().userType() == qMetaTypeId<QDBusObjectPath>())
            followSession(qvariant_cast<QDBusObjectPath>(arguments.first()).path());
    });
}

void LogindSessionWatcher::prepareForSleep(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (message.signature() != QLatin1String("b") || arguments.size() != 1)
        return;
    // The signal comes twice for a sleep: true before it and false after it.
    m_notice(arguments.first().toBool() ? WorkspaceNotice::willSleep : WorkspaceNotice::didWake);
}

void LogindSessionWatcher::followSession(const QString& path)
{
    // Only the first path counts; a second one would add another subscription and mix two sessions
    // in m_active.
    if (!m_sessionPath.isEmpty() || path.isEmpty())
        return;
    m_sessionPath = path;
    // Subscribing before reading means a change that comes while the read is under way is still
    // signalled.
    m_bus.connect(service, m_sessionPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
        SLOT(sessionPropertiesChanged(QDBusMessage)));
    readActive();
}

void LogindSessionWatcher::readActive()
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, m_sessionPath, propertiesInterface, QStringLiteral("Get"));
    call << sessionInterface << QStringLiteral("Active");
    whenAnswered(this, m_bus, call, [this](const QDBusMessage& reply) {
        const QList<QVariant> arguments = reply.arguments();
        if (arguments.size() != 1)
            return;
        const QVariant value = unwrapped(arguments.first());
        if (value.userType() == QMetaType::Bool)
            noteActive(value.toBool());
    });
}

// The three arguments are the interface name, the changed properties with their values, and the
// names of properties invalidated without a value. The session object can announce other
// interfaces here too, so the name is compared first.
void LogindSessionWatcher::sessionPropertiesChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (message.signature() != QLatin1String("sa{sv}as") || arguments.size() != 3
        || arguments.at(0).toString() != sessionInterface)
        return;
    const QVariantMap changed = qdbus_cast<QVariantMap>(arguments.at(1));
    if (const auto it = changed.constFind(QStringLiteral("Active")); it != changed.cend()) {
        const QVariant value = unwrapped(*it);
        if (value.userType() == QMetaType::Bool)
            noteActive(value.toBool());
        return;
    }
    // An invalidated property carries no new value, so it has to be fetched.
    if (qdbus_cast<QStringList>(arguments.at(2)).contains(QStringLiteral("Active")))
        readActive();
}

// Readings of true, false, false, true give no notice, resign, no notice, become active. A first
// reading of false does count as a change. The state is stored before the handler is called.
void LogindSessionWatcher::noteActive(bool active)
{
    // The first reading only says where we start: an active session is the normal state.
    const bool changed = m_active ? *m_active != active : !active;
    m_active = active;
    if (changed)
        m_notice(active ? WorkspaceNotice::sessionDidBecomeActive : WorkspaceNotice::sessionDidResignActive);
}

} // namespace tav::platform
