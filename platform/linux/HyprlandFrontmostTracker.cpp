#include "platform/linux/HyprlandFrontmostTracker.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <chrono>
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
    QStringList candidates;
    if (QDir::isAbsolutePath(runtime))
        candidates << runtime + QStringLiteral("/hypr/") + signature;
    // Anyone may create folders in /tmp: the one there speaks for Hyprland only when it is ours.
    candidates << QStringLiteral("/tmp/hypr/") + signature;
    for (const QString& directory : std::as_const(candidates))
        if (UnixSocket::isOwnDirectory(directory))
            return directory;
    return std::nullopt;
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
    m_events = UnixSocket::connectTo(m_socketDirectory + QStringLiteral("/.socket2.sock"), requestTimeoutSeconds);
    if (!m_events.isOpen() || !reportActiveWindow() || !m_events.setNonBlocking())
        return -1;
    return m_events.descriptor();
}

void HyprlandFrontmostTracker::disconnectSource()
{
    m_events.close();
    m_buffer.clear();
    m_skippingLine = false;
}

bool HyprlandFrontmostTracker::readAvailable()
{
    bool activeWindowChanged = false;
    const auto read = m_events.readAvailable(m_buffer, [&] {
        qsizetype start = 0;
        qsizetype end = -1;
        while ((end = m_buffer.indexOf('\n', start)) >= 0) {
            const QByteArrayView line(m_buffer.constData() + start, end - start);
            // "activewindow>>class,title" and "activewindowv2>>address" both follow each change.
            activeWindowChanged = activeWindowChanged
                || (!m_skippingLine && (line.startsWith("activewindow>>") || line.startsWith("activewindowv2>>")));
            m_skippingLine = false;
            start = end + 1;
        }
        m_buffer.remove(0, start);
        // The cap is per line: an over-long one alone is dropped, and what follows it still counts.
        if (m_buffer.size() > maximumLineSize) {
            m_buffer.clear();
            m_skippingLine = true;
        }
        return true;
    });
    if (read == UnixSocket::ReadResult::failed)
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
    // One deadline for the whole answer, and stop() ends the wait at once: a slow peer holds
    // neither the following nor TAV's exit.
    const auto deadline = std::chrono::steady_clock::now()
        + std::chrono::milliseconds(qint64(requestTimeoutSeconds * 1000));
    const std::optional<QByteArray> answer = request.readToEnd(maximumAnswerSize, deadline, stopDescriptor());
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
