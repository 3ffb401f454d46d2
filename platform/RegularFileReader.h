#pragma once
// Reads small files that come from outside TAV: only a regular file, never
// waiting on a FIFO or a device, and never more than a fixed number of bytes.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tav::platform {

/// The whole content of the open descriptor when it is a regular file of at most `maximumSize`
/// bytes; absent otherwise or on a read error. The descriptor is left open.
std::optional<QByteArray> readRegularFile(int fd, qint64 maximumSize);

/// Opens `path` without blocking (a FIFO or a device never waits) and reads it as above.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maximumSize);

} // namespace tav::platform
