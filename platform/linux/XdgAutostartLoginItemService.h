#pragma once
// Open at Login on a Linux desktop: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<id>.desktop, that starts this executable with the
// login-item argument.

#include "platform/LoginItemService.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace tav::platform {

class XdgAutostartLoginItemService : public LoginItemService {
public:
    static constexpr const char* defaultEntryId = "app.tavimo.TAV";
    /// Shows a folder to the user; the default hands it to the desktop's opener.
    using FolderOpener = std::function<void(const QString& folder)>;

    /// `executablePath` is the program the entry starts; it is resolved to its canonical path
    /// each time the entry is written or compared.
    explicit XdgAutostartLoginItemService(
        QString executablePath, QString entryId = defaultEntryId, FolderOpener openFolder = {});

    /// The running program, as the desktop should start it.
    static QString runningExecutablePath();

    /// "$XDG_CONFIG_HOME/autostart" ("~/.config/autostart" when the variable is unset or relative).
    static QString autostartDirectory();
    QString entryPath() const;

    /// The entry that starts the program at `executablePath` at login, or absent when that
    /// path cannot be written into an entry safely (missing, not UTF-8, control characters).
    static std::optional<QByteArray> desktopEntry(const QString& executablePath);
    /// The Exec value for `canonicalPath` plus the login-item argument, quoted and escaped as
    /// desktop entries require; absent for a path holding control characters or newlines.
    static std::optional<QString> execValue(const QString& canonicalPath);

    /// Not registered when there is no entry or ours says Hidden=true; enabled when ours starts
    /// this executable; not found when ours starts another copy or the file there is not ours.
    LoginItemStatus status() const override;
    /// Writes our entry atomically; refuses when the file there is not ours.
    bool registerLoginItem() override;
    /// Removes our entry; a file that is not ours is left alone and reported as a failure.
    bool unregisterLoginItem() override;
    void openLoginItemSettings() override;

private:
    QString m_executablePath;
    QString m_entryId;
    FolderOpener m_openFolder;
};

} // namespace tav::platform
