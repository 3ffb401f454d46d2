#pragma once
// Application "bundles" on a Linux desktop: a bundle is a desktop entry, its
// identifier the desktop-file id. Also answers for the file manager at the
// place LinuxWorkspace gives it. Reads files: never call it on the main thread.

#include "platform/ApplicationBundleReader.h"
#include "platform/linux/DesktopEntries.h"

#include <QStringList>

namespace tav::platform {

class DesktopEntryBundleReader final : public ApplicationBundleReader {
public:
    /// The XDG data directories, the user's first; icons are looked up in "<dir>/icons/hicolor"
    /// and "<dir>/pixmaps", in this order.
    static QStringList dataDirectories();

    /// The facts of an entry: the localised Name as display name, the program and whether it may
    /// run, and the icon as an image file of the icon theme (or the absolute path the entry names).
    /// Absent unless it is an application entry with a name.
    static std::optional<ApplicationBundleInfo> bundleInfo(
        const DesktopEntry& entry, const QStringList& dataDirectories);
    /// The image file for a theme icon name in the fallback theme or the pixmaps folders; absent when
    /// none is there. A name that is a path finds nothing.
    static std::optional<QString> iconFile(const QString& iconName, const QStringList& dataDirectories);

    /// `fileManagerLocation` is where the workspace says the file manager is; icons are looked up
    /// in the data directories of `iconSearchPath`.
    explicit DesktopEntryBundleReader(DesktopEntries entries = DesktopEntries(),
        QString fileManagerLocation = defaultFileManagerLocation(), QStringList iconSearchPath = dataDirectories());

    /// The home folder: the file manager shows it first.
    static QString defaultFileManagerLocation();

    /// Any thread.
    std::optional<ApplicationBundleInfo> openBundle(const QString& path) const override;
    /// A regular file named "….desktop": whether it is an application's entry below the
    /// applications directories is for openBundle to say.
    bool isApplicationLocation(const QString& resolvedPath) const override;

private:
    DesktopEntries m_entries;
    QString m_fileManagerLocation;
    QStringList m_dataDirectories;
};

} // namespace tav::platform
