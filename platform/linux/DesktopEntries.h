#pragma once
// The desktop's application entries (".desktop" files) in the XDG data
// directories: finding an entry by its desktop-file id, reading its keys, and
// mapping an X11 window class to the application's id. Entries come from
// outside TAV: only regular files of at most `maximumEntrySize` bytes are read,
// a FIFO is refused without waiting, and no path is ever built from an id.
// Reads files: keep it off the main thread (the editor reads the one entry a
// user has just picked there, which is bounded like every read).

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace tav::platform {

struct DesktopEntry {
    /// The desktop-file id: the path below "applications/" without ".desktop", '/' turned into '-'.
    QString id;
    QString path;
    QString type;
    /// `Name`, localised when the entry has a translation for the locale.
    QString name;
    QString exec;
    QString tryExec;
    QString icon;
    QString startupWMClass;
    QStringList categories;
    bool hidden = false;
    bool noDisplay = false;

    /// An application entry that is not hidden ("Hidden" means deleted; NoDisplay entries still run).
    bool isApplication() const { return type == QLatin1String("Application") && !hidden; }

    bool operator==(const DesktopEntry&) const = default;
};

class DesktopEntries {
public:
    /// Larger files are refused: real entries with every translation stay far below it.
    static constexpr qint64 maximumEntrySize = 256 * 1024;
    /// Names looked at below one directory, of any kind; what lies beyond is not read.
    static constexpr int maximumEntriesVisited = 20000;

    /// "$XDG_DATA_HOME/applications" first, then "<dir>/applications" for each of $XDG_DATA_DIRS,
    /// with the defaults of the base-directory rules when a variable is unset or relative.
    static QStringList applicationDirectories();

    /// The keys and raw (still escaped) values of the "[Desktop Entry]" group; absent when the bytes
    /// are not UTF-8 text or have no such group.
    static std::optional<QHash<QString, QString>> mainGroup(const QByteArray& bytes);
    /// The entry in `bytes`; `locale` as in "de_DE.UTF-8@euro" picks the translation of Name.
    static std::optional<DesktopEntry> parse(
        const QByteArray& bytes, const QString& id, const QString& path, const QString& locale);

    /// Searches `directories` in order; the first entry found for an id wins.
    explicit DesktopEntries(QStringList directories = applicationDirectories(),
        QString locale = defaultLocale());

    /// The locale of the messages category ($LC_ALL, $LC_MESSAGES, $LANG).
    static QString defaultLocale();

    /// The entry with that desktop-file id, compared exactly; absent when none is readable.
    std::optional<DesktopEntry> entry(const QString& id) const;
    /// The entry at `path`, when `path` is a ".desktop" file below one of the directories; its id
    /// comes from the path as in the lookup. Absent for any other path or an unreadable file.
    std::optional<DesktopEntry> entryAt(const QString& path) const;
    /// Every readable entry, each id once, in no particular order.
    QList<DesktopEntry> entries() const;

    /// "$XDG_CONFIG_HOME/mimeapps.list", then one in each of $XDG_CONFIG_DIRS, then one in each
    /// applications directory: where the desktop keeps its default applications, the first winning.
    QStringList mimeappsLists() const;
    /// The desktop's own file manager: the first application entry the lists name as the default
    /// for folders (inode/directory), else the first by id whose Categories name FileManager.
    std::optional<DesktopEntry> fileManager(const QStringList& mimeappsLists) const;

    /// The desktop-file id of the application whose windows carry that class: the entry whose
    /// StartupWMClass is the class, else the entry whose id is the class, both ignoring case.
    /// Reads every entry once and keeps the result; a class it does not know reads them again, at
    /// most every `rescanInterval`. One thread at a time.
    std::optional<QString> idForWindowClass(const QString& windowClass);

    static constexpr std::chrono::seconds rescanInterval{10};
    /// Whether the entry found by the last idForWindowClass() scan is a file manager (its
    /// Categories name FileManager).
    bool isFileManager(const QString& id) const { return m_fileManagers.contains(id); }

    /// The program an entry runs: TryExec, else the first word of Exec; looked up on $PATH unless
    /// it is an absolute path. Absent when the entry names none.
    static std::optional<QString> executable(const DesktopEntry& entry);

private:
    /// id → path, the first directory winning.
    QHash<QString, QString> entryPaths() const;
    /// The ".desktop" files below `root` that an id can name, within `maximumEntriesVisited`.
    static QStringList entryFilesBelow(const QString& root);
    std::optional<DesktopEntry> read(const QString& id, const QString& path) const;

    QStringList m_directories;
    QString m_locale;
    // Lower-cased StartupWMClass and id → id; the StartupWMClass keys come first.
    QHash<QString, QString> m_byWindowClass;
    QHash<QString, QString> m_byId;
    QSet<QString> m_fileManagers;
    std::optional<std::chrono::steady_clock::time_point> m_scannedAt;
};

} // namespace tav::platform
