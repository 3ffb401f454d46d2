#include "platform/linux/HyprlandFrontmostTracker.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace tav::platform {

namespace {

constexpr double requestTimeoutSeconds = 1.0;

} // namespace

std::optional<QString> HyprlandFrontmostTracker::socketDirectoryFromEnvironment()
{
    const QString signature = qEnvironmentVariable("HYPRLAND_INSTANCE_SIGNATURE");
    // The signature becomes part of a path: only a plain name is taken.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_.-]{1,128}$"));
    if (!plainName.match(signature).hasMatch() || signature.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime)) {
        const QString directory = runtime + QStringLiteral("/hypr/") + signature;
        if (QFileInfo(directory).isDir())
            return directory;
    }
    return QStringLiteral("/tmp/hypr/") + signature;
}

HyprlandFrontmostTracker::HyprlandFrontmostTracker(QString socketDirectory, DesktopEntries entries)
    : m_socketDirectory(std::move(socketDirectory))
    , m_entries(std::move(entries))
{
}

HyprlandFrontmostTracker::~HyprlandFrontmostTracker()
{
    stop();
}

int HyprlandFrontmostTracker::connectSource()
{
    m_events = UnixSocket::connectTo(m_socketDirectory + QStringLiteral("/.socket2.sock"), 2.0);
    if (!m_events.isOpen() || !reportActiveWindow() || !m_events.setNonBlocking())
        return -1;
    return m_events.descriptor();
}

void HyprlandFrontmostTracker::disconnectSource()
{
    m_events.close();
    m_buffer.clear();
}

bool HyprlandFrontmostTracker::readAvailable()
{
    const auto read = m_events.readAvailable(m_buffer, maximumLineSize + 1);
    if (read == UnixSocket::ReadResult::failed || read == UnixSocket::ReadResult::overCap)
        return false;
    bool activeWindowChanged = false;
    qsizetype end = -1;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        // "activewindow>>class,title" and "activewindowv2>>address" both follow each change.
        activeWindowChanged = activeWindowChanged || line.startsWith("activewindow>>")
            || line.startsWith("activewindowv2>>");
    }
    if (m_buffer.size() > maximumLineSize)
        return false;
    if (activeWindowChanged && !reportActiveWindow())
        return false;
    return read != UnixSocket::ReadResult::closed;
}

bool HyprlandFrontmostTracker::reportActiveWindow()
{
    UnixSocket request
        = UnixSocket::connectTo(m_socketDirectory + QStringLiteral("/.socket.sock"), requestTimeoutSeconds);
    if (!request.isOpen() || !request.writeAll(QByteArrayLiteral("j/activewindow")))
        return false;
    const std::optional<QByteArray> answer = request.readToEnd(maximumAnswerSize);
    if (!answer)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*answer, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject window = document.object();
    // No window is active: the answer is an empty object.
    if (window.isEmpty()) {
        report(std::nullopt);
        return true;
    }
    const double pid = window.value(QStringLiteral("pid")).toDouble(0);
    report(applicationOf(m_entries,
        {window.value(QStringLiteral("class")).toString(), window.value(QStringLiteral("initialClass")).toString()},
        pid));
    return true;
}

} // namespace tav::platform
