#pragma once
// The numbered collections the crash helper saves and the crash test expects.

#include "support/TestCodec.h"

namespace tav::test {

/// Version n: its number, then a few hundred kilobytes whose size and letter change with n, so
/// a torn write can never pass for a whole version.
inline Texts crashVersion(int n)
{
    return {QStringLiteral("v%1").arg(n), QString(200000 + (n % 7) * 50000, QLatin1Char(char('a' + n % 26)))};
}

/// The version number of a decoded collection, or -1 when it is not exactly one of them.
inline int crashVersionOf(const Texts& texts)
{
    if (texts.size() != 2 || !texts[0].startsWith(QLatin1Char('v')))
        return -1;
    bool ok = false;
    const int n = texts[0].mid(1).toInt(&ok);
    return ok && texts == crashVersion(n) ? n : -1;
}

} // namespace tav::test
