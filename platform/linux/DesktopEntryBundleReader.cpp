/*
 * Turns a path into an application's facts, taken from desktop entries. openBundle first compares
 * the path with the file manager's location and answers for that place itself; for other paths it
 * has DesktopEntries read the entry and passes it to bundleInfo, which adds the program and,
 * through iconFile, an image path. The three members are set once in the constructor and only read
 * afterwards.
 */
#include "platform/linux/DesktopEntryBundleReader.h"

#include "platform/Workspace.h"

#include <QDir>
#include <QFileInfo>

namespace tav::platform {

namespace {

// Sizes nearest the rows' 34 pixels first; a larger image scales down better than a smaller one up.
constexpr const char* iconSizes[] = {"48x48", "64x64", "128x128", "256x256", "32x32", "scalable"};
constexpr const char* iconSuffixes[] = {".png", ".svg"};
constexpr const char* pixmapSuffixes[] = {".png", ".svg", ".xpm"};
// Not every theme holds it, but it is the icon name desktops give their file manager.
constexpr const char* fileManagerIcon = "system-file-manager";

// Only a look whether it is there; the cache reads it as a bounded regular file.
bool isRegularFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

} // namespace

// Each applications directory loses its last part, so "/usr/share/applications" gives
// "/usr/share"; the search order stays.
QStringList DesktopEntryBundleReader::dataDirectories()
{
    QStringList directories;
    for (const QString& applications : DesktopEntries::applicationDirectories())
        directories << QFileInfo(applications).path();
    return directories;
}

std::optional<QString> DesktopEntryBundleReader::iconFile(const QString& iconName, const QStringList& dataDirectories)
{
    // A theme name is a file name; anything else could point anywhere.
    if (iconName.isEmpty() || iconName.contains(QLatin1Char('/')) || iconName.startsWith(QLatin1Char('.')))
        return std::nullopt;
    // The directory is the outermost loop: a "scalable" svg in the user's directory beats a 48x48
    // png in a later one. Within one size png goes before svg.
    for (const QString& base : dataDirectories)
        for (const char* size : iconSizes)
            for (const char* suffix : iconSuffixes) {
                const QString path = base + QStringLiteral("/icons/hicolor/") + QLatin1String(size)
                    + QStringLiteral("/apps/") + iconName + QLatin1String(suffix);
                if (isRegularFile(path))
                    return path;
            }
    // Reached only when no directory has the name in hicolor, so a pixmap never hides a themed
    // icon.
    for (const QString& base : dataDirectories)
        for (const char* suffix : pixmapSuffixes) {
            const QString path = base + QStringLiteral("/pixmaps/") + iconName + QLatin1String(suffix);
            if (isRegularFile(path))
                return path;
        }
    return std::nullopt;
}

std::optional<ApplicationBundleInfo> DesktopEntryBundleReader::bundleInfo(
    const DesktopEntry& entry, const QStringList& dataDirectories)
{
    if (!entry.isApplication() || entry.name.trimmed().isEmpty())
        return std::nullopt;
    ApplicationBundleInfo info;
    info.bundleIdentifier = entry.id;
    info.displayName = entry.name;
    info.executablePath = DesktopEntries::executable(entry);
    if (info.executablePath) {
        const QFileInfo program(*info.executablePath);
        // QFileInfo would resolve a relative path against the working directory, so only an
        // absolute one can count as executable.
        info.executableIsExecutable = program.isAbsolute() && program.isFile() && program.isExecutable();
    }
    const QString icon = entry.icon.trimmed();
    // An absolute icon path is taken without a look whether it exists; an empty name goes to
    // iconFile, which returns nothing.
    if (QDir::isAbsolutePath(icon))
        info.icon = QDir::cleanPath(icon);
    else
        info.icon = iconFile(icon, dataDirectories);
    return info;
}

DesktopEntryBundleReader::DesktopEntryBundleReader(
    DesktopEntries entries, QString fileManagerLocation, QStringList iconSearchPath)
    : m_entries(std::move(entries))
    , m_fileManagerLocation(QDir::cleanPath(fileManagerLocation))
    , m_dataDirectories(std::move(iconSearchPath))
{
}

QString DesktopEntryBundleReader::defaultFileManagerLocation()
{
    return QDir::homePath();
}

std::optional<ApplicationBundleInfo> DesktopEntryBundleReader::openBundle(const QString& path) const
{
    // Both sides are cleaned, so "/home/u/" matches "/home/u". The comparison is by text: a link
    // to that folder does not match.
    if (QDir::cleanPath(path) == m_fileManagerLocation) {
        // The desktop's own file manager by its entry's name; the stored name is the other
        // desktop's program.
        const std::optional<DesktopEntry> fileManager = m_entries.fileManager(m_entries.mimeappsLists());
        ApplicationBundleInfo info;
        info.bundleIdentifier = QString::fromLatin1(fileManagerBundleIdentifier);
        info.displayName = fileManager && !fileManager->name.trimmed().isEmpty() ? fileManager->name
                                                                                 : QStringLiteral("File Manager");
        // No program path is set here, yet the place counts as runnable.
        info.executableIsExecutable = true;
        info.icon = iconFile(QString::fromLatin1(fileManagerIcon), m_dataDirectories);
        return info;
    }
    const std::optional<DesktopEntry> entry = m_entries.entryAt(path);
    if (!entry)
        return std::nullopt;
    return bundleInfo(*entry, m_dataDirectories);
}

bool DesktopEntryBundleReader::isApplicationLocation(const QString& resolvedPath) const
{
    const QFileInfo info(resolvedPath);
    // isFile() follows links, so a link to an entry needs its own check to be refused.
    return resolvedPath.endsWith(QLatin1String(".desktop")) && info.isFile() && !info.isSymLink();
}

} // namespace tav::platform
