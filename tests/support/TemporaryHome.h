#pragma once
// Every test process runs on fresh XDG directories under one temporary home,
// never the user's own data.

#include <QByteArray>
#include <QTemporaryDir>

namespace tav::test {

/// Points HOME, the XDG data, configuration, cache and state directories and the runtime directory
/// (the temporary directory is this user's alone, as that one must be) into `home`.
inline bool useTemporaryHome(const QTemporaryDir& home)
{
    if (!home.isValid())
        return false;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit());
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    return true;
}

} // namespace tav::test
