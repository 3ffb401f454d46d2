/*
 * Looks bundles up in a mutex-guarded table keyed by cleaned path, but decides whether a path is
 * an application location from the real file system, without consulting the table.
 */
#include "platform/sim/SimApplicationBundleReader.h"

#include <QDir>
#include <QFileInfo>

namespace tav::platform {

void SimApplicationBundleReader::setBundle(const QString& path, const ApplicationBundleInfo& info)
{
    std::lock_guard lock(m_mutex);
    m_bundles.insert(QDir::cleanPath(path), info);
}

void SimApplicationBundleReader::removeBundle(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_bundles.remove(QDir::cleanPath(path));
}

std::optional<ApplicationBundleInfo> SimApplicationBundleReader::openBundle(const QString& path) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_bundles.constFind(QDir::cleanPath(path));
    if (it == m_bundles.constEnd())
        return std::nullopt;
    return *it;
}

bool SimApplicationBundleReader::isApplicationLocation(const QString& resolvedPath) const
{
    const QFileInfo info(resolvedPath);
    // The base name test turns away a folder called just ".app", whose suffix is "app" but whose
    // base name is empty.
    return info.suffix().compare(QLatin1String("app"), Qt::CaseInsensitive) == 0
        && !info.completeBaseName().isEmpty() && info.isDir();
}

} // namespace tav::platform
