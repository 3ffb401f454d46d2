#pragma once
// Points a test process's home and XDG folders, its runtime folder included,
// into `home`, so that it never touches the user's files and Qt never makes a
// runtime folder of its own in /tmp.

#include <QDir>
#include <QFile>
#include <QString>

namespace tav::test {

/// False when the runtime folder cannot be made private.
inline bool usePrivateHome(const QString& home)
{
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, (home + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit());
    qputenv("HOME", home.toLocal8Bit());
    const QString runtime = home + QStringLiteral("/XDG_RUNTIME_DIR");
    if (!QDir().mkpath(runtime)
        || !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    return true;
}

} // namespace tav::test
