#include "platform/linux/LinuxWorkspace.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace tav::platform {

LinuxWorkspace::LinuxWorkspace(std::shared_ptr<Queue> mainQueue, UrlOpener openUrl)
    : m_mainQueue(std::move(mainQueue))
    , m_openUrl(std::move(openUrl))
{
    if (!m_openUrl)
        m_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

std::optional<RunningApplication> LinuxWorkspace::frontmostApplication() const
{
    return std::nullopt;
}

ObserverId LinuxWorkspace::observeActivations(ActivationHandler)
{
    return m_nextObserver++;
}

ObserverId LinuxWorkspace::observeNotices(NoticeHandler)
{
    return m_nextObserver++;
}

void LinuxWorkspace::removeObserver(ObserverId)
{
}

std::optional<QString> LinuxWorkspace::applicationLocation(const QString& bundleIdentifier) const
{
    if (bundleIdentifier.trimmed().compare(QLatin1String(fileManagerBundleIdentifier), Qt::CaseInsensitive)
        != 0)
        return std::nullopt;
    return QDir::homePath();
}

void LinuxWorkspace::openApplication(
    const QString& location, const OpenConfiguration&, std::function<void(bool opened)> completion)
{
    const QFileInfo folder(location);
    const bool opened = folder.isAbsolute() && folder.isDir() && m_openUrl(QUrl::fromLocalFile(location));
    if (completion)
        m_mainQueue->async([completion = std::move(completion), opened] { completion(opened); });
}

bool LinuxWorkspace::openUrl(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return false;
    return m_openUrl(url);
}

} // namespace tav::platform
