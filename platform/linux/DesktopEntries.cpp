#include "platform/linux/DesktopEntries.h"

#include "platform/FileAccess.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>

namespace tav::platform {

namespace {

// Deeper trees than this are not application folders: ids have at most three folders in them.
constexpr int maximumDepth = 4;

QString absoluteOr(const QString& value, const QString& fallback)
{
    // Relative values are invalid by the base-directory rules and must be ignored.
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? value : fallback;
}

// The escapes a string value may hold; an unknown escape keeps its character.
QString unescaped(const QString& raw)
{
    QString value;
    value.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
            value += c;
            continue;
        }
        const QChar next = raw.at(++i);
        switch (next.unicode()) {
        case 's':
            value += QLatin1Char(' ');
            break;
        case 'n':
            value += QLatin1Char('\n');
            break;
        case 't':
            value += QLatin1Char('\t');
            break;
        case 'r':
            value += QLatin1Char('\r');
            break;
        default:
            value += next;
        }
    }
    return value;
}

// "lang_COUNTRY.ENCODING@MODIFIER" → the Name keys to try, most specific first.
QStringList localisedKeys(const QString& locale)
{
    QString rest = locale;
    QString modifier;
    if (const qsizetype at = rest.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = rest.mid(at + 1);
        rest.truncate(at);
    }
    if (const qsizetype dot = rest.indexOf(QLatin1Char('.')); dot >= 0)
        rest.truncate(dot);
    QString lang = rest;
    QString country;
    if (const qsizetype underscore = rest.indexOf(QLatin1Char('_')); underscore >= 0) {
        lang = rest.left(underscore);
        country = rest.mid(underscore + 1);
    }
    if (lang.isEmpty() || lang == QLatin1String("C") || lang == QLatin1String("POSIX"))
        return {};
    QStringList keys;
    const auto key = [](const QString& suffix) { return QStringLiteral("Name[%1]").arg(suffix); };
    if (!country.isEmpty() && !modifier.isEmpty())
        keys << key(lang + QLatin1Char('_') + country + QLatin1Char('@') + modifier);
    if (!country.isEmpty())
        keys << key(lang + QLatin1Char('_') + country);
    if (!modifier.isEmpty())
        keys << key(lang + QLatin1Char('@') + modifier);
    keys << key(lang);
    return keys;
}

// The desktop-file id of a file below `root`, or nothing when it is not an entry there.
std::optional<QString> idBelow(const QString& root, const QString& path)
{
    if (!path.startsWith(root + QLatin1Char('/')) || !path.endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    const QString relative = path.mid(root.size() + 1);
    if (relative.count(QLatin1Char('/')) >= maximumDepth)
        return std::nullopt;
    QString id = relative.chopped(int(qstrlen(".desktop")));
    id.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

// The first word of an Exec value: a quoted argument with its escapes, else up to the first blank.
QString firstWord(const QString& exec)
{
    const QString line = exec.trimmed();
    if (!line.startsWith(QLatin1Char('"')))
        return line.section(QRegularExpression(QStringLiteral("\\s")), 0, 0);
    QString word;
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"'))
            return word;
        if (c == QLatin1Char('\\') && i + 1 < line.size())
            word += line.at(++i);
        else
            word += c;
    }
    // An unclosed quote names nothing.
    return {};
}

bool isTrue(const QHash<QString, QString>& keys, const char* key)
{
    return keys.value(QLatin1String(key)).trimmed() == QLatin1String("true");
}

} // namespace

QStringList DesktopEntries::applicationDirectories()
{
    const QString home = QDir::homePath();
    QStringList bases{absoluteOr(qEnvironmentVariable("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"))};
    QString systemDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (systemDirs.isEmpty())
        systemDirs = QStringLiteral("/usr/local/share/:/usr/share/");
    for (const QString& dir : systemDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            bases << dir;
    QStringList directories;
    for (const QString& base : std::as_const(bases)) {
        const QString directory = QDir::cleanPath(base + QStringLiteral("/applications"));
        if (!directories.contains(directory))
            directories << directory;
    }
    return directories;
}

QString DesktopEntries::defaultLocale()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

std::optional<QHash<QString, QString>> DesktopEntries::mainGroup(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError() || text.contains(QChar(0)))
        return std::nullopt;
    QHash<QString, QString> keys;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // The main group comes once; a second one is another group of the same name, ignored.
            inMainGroup = !sawMainGroup && line == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inMainGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of repeated keys wins.
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed());
    }
    if (!sawMainGroup)
        return std::nullopt;
    return keys;
}

std::optional<DesktopEntry> DesktopEntries::parse(
    const QByteArray& bytes, const QString& id, const QString& path, const QString& locale)
{
    const auto keys = mainGroup(bytes);
    if (!keys)
        return std::nullopt;
    DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    entry.type = unescaped(keys->value(QStringLiteral("Type")));
    entry.name = unescaped(keys->value(QStringLiteral("Name")));
    for (const QString& key : localisedKeys(locale)) {
        if (const auto it = keys->constFind(key); it != keys->cend() && !it->isEmpty()) {
            entry.name = unescaped(*it);
            break;
        }
    }
    entry.exec = unescaped(keys->value(QStringLiteral("Exec")));
    entry.tryExec = unescaped(keys->value(QStringLiteral("TryExec")));
    entry.icon = unescaped(keys->value(QStringLiteral("Icon")));
    entry.startupWMClass = unescaped(keys->value(QStringLiteral("StartupWMClass")));
    for (const QString& category :
        keys->value(QStringLiteral("Categories")).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        entry.categories << unescaped(category.trimmed());
    entry.hidden = isTrue(*keys, "Hidden");
    entry.noDisplay = isTrue(*keys, "NoDisplay");
    return entry;
}

DesktopEntries::DesktopEntries(QStringList directories, QString locale)
    : m_directories(std::move(directories))
    , m_locale(std::move(locale))
{
}

QHash<QString, QString> DesktopEntries::entryPaths() const
{
    QHash<QString, QString> paths;
    for (const QString& directory : m_directories) {
        const QString root = QDir::cleanPath(directory);
        for (const QString& path : entryFilesBelow(root))
            if (const auto id = idBelow(root, path); id && !paths.contains(*id))
                paths.insert(*id, path);
    }
    return paths;
}

QStringList DesktopEntries::entryFilesBelow(const QString& root)
{
    // Breadth first, no deeper than an id reaches and never through a link to a folder; every
    // name seen counts, whatever it is, so a deep, crowded or looping tree costs a bounded walk.
    QStringList files;
    QList<std::pair<QString, int>> folders{{root, 0}};
    int visited = 0;
    for (qsizetype next = 0; next < folders.size(); ++next) {
        const auto [folder, depth] = folders.at(next);
        QDirIterator it(folder, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            if (visited++ == maximumEntriesVisited)
                return files;
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isDir()) {
                if (!info.isSymLink() && depth + 1 < maximumDepth)
                    folders.append({path, depth + 1});
            } else if (path.endsWith(QLatin1String(".desktop"))) {
                files << path;
            }
        }
    }
    return files;
}

std::optional<DesktopEntry> DesktopEntries::read(const QString& id, const QString& path) const
{
    const std::optional<QByteArray> bytes = readFile(path, maximumEntrySize).bytes();
    if (!bytes)
        return std::nullopt;
    return parse(*bytes, id, path, m_locale);
}

QStringList DesktopEntries::mimeappsLists() const
{
    const QString name = QStringLiteral("/mimeapps.list");
    QStringList lists{absoluteOr(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath() + QStringLiteral("/.config"))
        + name};
    QString configDirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (configDirs.isEmpty())
        configDirs = QStringLiteral("/etc/xdg");
    for (const QString& dir : configDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            lists << QDir::cleanPath(dir) + name;
    for (const QString& directory : m_directories)
        lists << QDir::cleanPath(directory) + name;
    return lists;
}

std::optional<DesktopEntry> DesktopEntries::fileManager(const QStringList& mimeappsLists) const
{
    const QHash<QString, QString> paths = entryPaths();
    const auto application = [&](const QString& id) -> std::optional<DesktopEntry> {
        const auto it = paths.constFind(id);
        if (it == paths.cend())
            return std::nullopt;
        std::optional<DesktopEntry> found = read(id, *it);
        return found && found->isApplication() ? found : std::nullopt;
    };
    for (const QString& list : mimeappsLists) {
        const std::optional<QByteArray> bytes = readFile(list, maximumEntrySize).bytes();
        if (!bytes)
            continue;
        bool inDefaults = false;
        for (const QByteArray& raw : bytes->split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                inDefaults = line == QLatin1String("[Default Applications]");
                continue;
            }
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (!inDefaults || equals < 0 || line.left(equals).trimmed() != QLatin1String("inode/directory"))
                continue;
            for (const QString& file : line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                QString id = file.trimmed();
                if (id.endsWith(QLatin1String(".desktop")))
                    id.chop(8);
                if (auto entry = application(id))
                    return entry;
            }
        }
    }
    QStringList ids = paths.keys();
    std::sort(ids.begin(), ids.end());
    for (const QString& id : std::as_const(ids))
        if (auto entry = application(id); entry && entry->categories.contains(QLatin1String("FileManager")))
            return entry;
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntries::entry(const QString& id) const
{
    const QHash<QString, QString> paths = entryPaths();
    const auto it = paths.constFind(id);
    if (it == paths.cend())
        return std::nullopt;
    return read(id, *it);
}

std::optional<DesktopEntry> DesktopEntries::entryAt(const QString& path) const
{
    if (!QDir::isAbsolutePath(path))
        return std::nullopt;
    const QString cleaned = QDir::cleanPath(path);
    for (const QString& directory : m_directories)
        if (const auto id = idBelow(QDir::cleanPath(directory), cleaned))
            return read(*id, cleaned);
    return std::nullopt;
}

std::optional<QString> DesktopEntries::executable(const DesktopEntry& entry)
{
    const QString program = entry.tryExec.trimmed().isEmpty() ? firstWord(entry.exec) : entry.tryExec.trimmed();
    if (program.isEmpty())
        return std::nullopt;
    if (QDir::isAbsolutePath(program) || program.contains(QLatin1Char('/')))
        return program;
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? program : found;
}

QList<DesktopEntry> DesktopEntries::entries() const
{
    QList<DesktopEntry> entries;
    const QHash<QString, QString> paths = entryPaths();
    for (auto it = paths.cbegin(); it != paths.cend(); ++it)
        if (auto entry = read(it.key(), it.value()))
            entries << std::move(*entry);
    // A fixed order, so the same class always maps to the same entry.
    std::sort(entries.begin(), entries.end(),
        [](const DesktopEntry& a, const DesktopEntry& b) { return a.id < b.id; });
    return entries;
}

std::optional<QString> DesktopEntries::idForWindowClass(const QString& windowClass)
{
    const QString key = windowClass.toLower();
    if (key.isEmpty())
        return std::nullopt;
    const auto now = std::chrono::steady_clock::now();
    const auto found = [&]() -> std::optional<QString> {
        if (const auto it = m_byWindowClass.constFind(key); it != m_byWindowClass.cend())
            return *it;
        if (const auto it = m_byId.constFind(key); it != m_byId.cend())
            return *it;
        return std::nullopt;
    };
    if (m_scannedAt) {
        if (auto id = found(); id || now - *m_scannedAt < rescanInterval)
            return id;
    }
    m_byWindowClass.clear();
    m_byId.clear();
    m_fileManagers.clear();
    for (const DesktopEntry& entry : entries()) {
        if (!entry.isApplication())
            continue;
        if (!entry.startupWMClass.isEmpty() && !m_byWindowClass.contains(entry.startupWMClass.toLower()))
            m_byWindowClass.insert(entry.startupWMClass.toLower(), entry.id);
        m_byId.insert(entry.id.toLower(), entry.id);
        if (entry.categories.contains(QLatin1String("FileManager")))
            m_fileManagers.insert(entry.id);
    }
    m_scannedAt = now;
    return found();
}

} // namespace tav::platform
