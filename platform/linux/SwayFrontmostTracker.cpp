#include "platform/linux/SwayFrontmostTracker.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace tav::platform {

namespace {

constexpr char magic[] = "i3-ipc";
constexpr qsizetype magicSize = 6;
constexpr qsizetype headerSize = magicSize + 8;
constexpr quint32 subscribeMessage = 2;
constexpr quint32 getTreeMessage = 4;
constexpr quint32 windowEvent = 0x80000003;
// Trees are shallow; one nested deeper than this is not a real layout.
constexpr int maximumTreeDepth = 64;

QByteArray message(quint32 type, const QByteArray& payload)
{
    QByteArray bytes(magic, magicSize);
    // The protocol uses the host's byte order.
    const quint32 header[2] = {quint32(payload.size()), type};
    bytes.append(reinterpret_cast<const char*>(header), sizeof header);
    return bytes + payload;
}

std::optional<QJsonObject> focusedNode(const QJsonObject& node, int depth)
{
    if (node.value(QStringLiteral("focused")).toBool())
        return node;
    if (depth >= maximumTreeDepth)
        return std::nullopt;
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
            if (child.isObject())
                if (auto found = focusedNode(child.toObject(), depth + 1))
                    return found;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> SwayFrontmostTracker::socketPathFromEnvironment()
{
    const QString path = qEnvironmentVariable("SWAYSOCK");
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    return path;
}

SwayFrontmostTracker::SwayFrontmostTracker(QString socketPath, DesktopEntries entries)
    : m_socketPath(std::move(socketPath))
    , m_entries(std::move(entries))
{
}

SwayFrontmostTracker::~SwayFrontmostTracker()
{
    stop();
}

int SwayFrontmostTracker::connectSource()
{
    // Connecting and the two small requests are bounded, so stop() never waits long on them.
    m_socket = UnixSocket::connectTo(m_socketPath, 1.0);
    if (!m_socket.isOpen() || !m_socket.writeAll(message(getTreeMessage, {}))
        || !m_socket.writeAll(message(subscribeMessage, QByteArrayLiteral("[\"window\"]")))
        || !m_socket.setNonBlocking())
        return -1;
    return m_socket.descriptor();
}

void SwayFrontmostTracker::disconnectSource()
{
    m_socket.close();
    m_buffer.clear();
}

bool SwayFrontmostTracker::readAvailable()
{
    // Messages are taken out as they arrive, so the cap is per message, not per burst.
    const auto read = m_socket.readAvailable(m_buffer, [this] {
        for (;;) {
            if (m_buffer.size() < headerSize)
                return true;
            if (std::memcmp(m_buffer.constData(), magic, magicSize) != 0)
                return false;
            quint32 header[2];
            std::memcpy(header, m_buffer.constData() + magicSize, sizeof header);
            if (header[0] > maximumMessageSize)
                return false;
            if (m_buffer.size() < headerSize + qsizetype(header[0]))
                return true;
            const QByteArray payload = m_buffer.mid(headerSize, qsizetype(header[0]));
            m_buffer.remove(0, headerSize + qsizetype(header[0]));
            if (!handleMessage(header[1], payload))
                return false;
        }
    });
    // A close in the middle of a message, or after the last one, ends this connection all the same.
    return read != UnixSocket::ReadResult::failed && read != UnixSocket::ReadResult::closed;
}

bool SwayFrontmostTracker::handleMessage(quint32 type, const QByteArray& payload)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    switch (type) {
    case subscribeMessage:
        return object.value(QStringLiteral("success")).toBool();
    case getTreeMessage: {
        const auto focused = focusedNode(object, 0);
        const auto application = focused ? containerApplication(*focused) : std::nullopt;
        report(application);
        return true;
    }
    case windowEvent: {
        const QString change = object.value(QStringLiteral("change")).toString();
        const QJsonObject container = object.value(QStringLiteral("container")).toObject();
        if (change == QLatin1String("focus")) {
            report(containerApplication(container));
        } else if (change == QLatin1String("close") && m_focusedContainer
            && container.value(QStringLiteral("id")).toInteger(-1) == *m_focusedContainer) {
            m_focusedContainer.reset();
            report(std::nullopt);
        }
        return true;
    }
    default:
        // Replies and events TAV did not ask for are skipped.
        return true;
    }
}

std::optional<RunningApplication> SwayFrontmostTracker::containerApplication(const QJsonObject& container)
{
    // A focused workspace or output holds no application.
    const QString kind = container.value(QStringLiteral("type")).toString();
    if (kind != QLatin1String("con") && kind != QLatin1String("floating_con")) {
        m_focusedContainer.reset();
        return std::nullopt;
    }
    m_focusedContainer = container.value(QStringLiteral("id")).toInteger(-1);
    QString name = container.value(QStringLiteral("app_id")).toString();
    // Under Xwayland the window has no app_id but its X11 class.
    if (name.trimmed().isEmpty())
        name = container.value(QStringLiteral("window_properties")).toObject().value(QStringLiteral("class")).toString();
    const double pid = container.value(QStringLiteral("pid")).toDouble(0);
    return FrontmostApplicationTracker::applicationOf(
        m_entries, {name}, pid);
}

} // namespace tav::platform
