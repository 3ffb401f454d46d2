#include "platform/linux/XdgAutostartLoginItemService.h"

#include "platform/FileAccess.h"
#include "platform/linux/DesktopEntries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav::platform {

namespace {

// Marks the entries this service wrote: only those are ever replaced or removed.
constexpr char ownerKey[] = "X-TAV-LoginItem";
// Far above any entry we write; a larger file there is not ours.
constexpr qint64 maximumEntrySize = 64 * 1024;

enum class EntryKind { missing, ours, foreign };

struct EntryReading {
    EntryKind kind = EntryKind::missing;
    bool hidden = false;
    QString exec;
};

EntryReading parseEntry(const QByteArray& bytes)
{
    EntryReading reading;
    reading.kind = EntryKind::foreign;
    const auto keys = DesktopEntries::mainGroup(bytes);
    if (!keys)
        return reading;
    if (keys->value(QLatin1String(ownerKey)) == QLatin1String("true"))
        reading.kind = EntryKind::ours;
    reading.hidden = keys->value(QStringLiteral("Hidden")) == QLatin1String("true");
    // Raw, as written: it is compared with the escaped value this service writes.
    reading.exec = keys->value(QStringLiteral("Exec"));
    return reading;
}

// Never follows a link and never reads what another user owns: such a file is not ours.
EntryReading readEntry(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info { };
    if (::lstat(name.constData(), &info) != 0)
        return {errno == ENOENT ? EntryKind::missing : EntryKind::foreign, false, {}};
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return {EntryKind::foreign, false, {}};
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {errno == ENOENT ? EntryKind::missing : EntryKind::foreign, false, {}};
    // Owned by us, checked on the descriptor itself so a swap after lstat changes nothing.
    std::optional<QByteArray> bytes;
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid())
        bytes = readFile(fd, maximumEntrySize).bytes();
    ::close(fd);
    if (!bytes)
        return {EntryKind::foreign, false, {}};
    return parseEntry(*bytes);
}

std::optional<QString> canonicalPath(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.contains('\0'))
        return std::nullopt;
    char* resolved = ::realpath(name.constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    const QByteArray bytes(resolved);
    std::free(resolved);
    // The entry is UTF-8 text; a name that is not UTF-8 could only be written as another path.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Temporary file beside the target, then rename: the desktop never sees half an entry, and
// the rename replaces the directory entry itself, so a link there is never followed. The target
// is looked at again just before the rename, so a file put there meanwhile is not replaced.
bool replaceEntry(const QString& target, const QByteArray& content)
{
    const std::optional<FileWriteError> error
        = replaceFile(target, content, 0644, [&] { return readEntry(target).kind != EntryKind::foreign; });
    return !error || error->replaced;
}

} // namespace

XdgAutostartLoginItemService::XdgAutostartLoginItemService(
    QString executablePath, QString entryId, FolderOpener openFolder)
    : m_executablePath(std::move(executablePath))
    , m_entryId(std::move(entryId))
    , m_openFolder(std::move(openFolder))
{
    if (!m_openFolder) {
        m_openFolder
            = [](const QString& folder) { QProcess::startDetached(QStringLiteral("xdg-open"), {folder}); };
    }
}

QString XdgAutostartLoginItemService::runningExecutablePath()
{
    return QCoreApplication::applicationFilePath();
}

QString XdgAutostartLoginItemService::autostartDirectory()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are invalid by the base-directory rules and must be ignored.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart");
}

QString XdgAutostartLoginItemService::entryPath() const
{
    return autostartDirectory() + QLatin1Char('/') + m_entryId + QStringLiteral(".desktop");
}

std::optional<QString> XdgAutostartLoginItemService::execValue(const QString& canonicalPath)
{
    if (canonicalPath.isEmpty() || QDir::isRelativePath(canonicalPath))
        return std::nullopt;
    for (const QChar c : canonicalPath) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString argument = canonicalPath;
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    const bool needsQuotes
        = std::any_of(argument.cbegin(), argument.cend(), [](QChar c) { return reserved.contains(c); });
    if (needsQuotes) {
        QString quoted;
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
                || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        argument = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // The string-value escape applies on top of the Exec quoting: each backslash doubles.
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return argument + QLatin1Char(' ') + QLatin1String(loginItemLaunchArgument);
}

std::optional<QByteArray> XdgAutostartLoginItemService::desktopEntry(const QString& executablePath)
{
    const std::optional<QString> path = canonicalPath(executablePath);
    if (!path)
        return std::nullopt;
    const std::optional<QString> exec = execValue(*path);
    if (!exec)
        return std::nullopt;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=TAV\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "%2=true\n")
                             .arg(*exec, QLatin1String(ownerKey));
    return text.toUtf8();
}

LoginItemStatus XdgAutostartLoginItemService::status() const
{
    const EntryReading reading = readEntry(entryPath());
    switch (reading.kind) {
    case EntryKind::missing:
        return LoginItemStatus::notRegistered;
    case EntryKind::foreign:
        return LoginItemStatus::notFound;
    case EntryKind::ours:
        break;
    }
    if (reading.hidden)
        return LoginItemStatus::notRegistered;
    const std::optional<QString> path = canonicalPath(m_executablePath);
    const std::optional<QString> exec = path ? execValue(*path) : std::nullopt;
    return exec && *exec == reading.exec ? LoginItemStatus::enabled : LoginItemStatus::notFound;
}

bool XdgAutostartLoginItemService::registerLoginItem()
{
    const std::optional<QByteArray> content = desktopEntry(m_executablePath);
    if (!content)
        return false;
    const QString directory = autostartDirectory();
    if (!QDir().mkpath(directory))
        return false;
    const QString target = entryPath();
    if (readEntry(target).kind == EntryKind::foreign)
        return false;
    return replaceEntry(target, *content);
}

bool XdgAutostartLoginItemService::unregisterLoginItem()
{
    const QString target = entryPath();
    switch (readEntry(target).kind) {
    case EntryKind::missing:
        return true;
    case EntryKind::foreign:
        return false;
    case EntryKind::ours:
        break;
    }
    return ::unlink(QFile::encodeName(target).constData()) == 0 || errno == ENOENT;
}

void XdgAutostartLoginItemService::openLoginItemSettings()
{
    const QString directory = autostartDirectory();
    QDir().mkpath(directory);
    m_openFolder(directory);
}

} // namespace tav::platform
