#pragma once
// The two file primitives every file TAV reads or replaces goes through: a
// bounded read that takes only a regular file and never waits on a FIFO or a
// device, and a durable atomic replace through a hidden temporary file.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

namespace tav::platform {

/// The outcome of a bounded read: the bytes, or why there are none.
struct FileRead {
    enum class Status { data, notFound, tooLarge, notRegularFile, failed };

    Status status = Status::failed;
    /// For `data`: the whole file.
    QByteArray data;
    /// The errno that describes anything but `data` (EFBIG for `tooLarge`; EISDIR or EINVAL for
    /// `notRegularFile`), for messages in the system's own words.
    int error = 0;

    bool hasData() const { return status == Status::data; }
    /// The bytes for `data`, absent otherwise.
    std::optional<QByteArray> bytes() const&;
    std::optional<QByteArray> bytes() &&;
};

/// The whole content of the open descriptor when it is a regular file of at most `maximumSize`
/// bytes. The descriptor is left open.
FileRead readFile(int fd, qint64 maximumSize);

/// Opens `path` (following a link) without blocking and reads it as above.
FileRead readFile(const QString& path, qint64 maximumSize);

/// A step of a replace that failed: its errno and the path it concerned.
struct FileWriteError {
    int code = 0;
    QString path;
    /// Only making the completed rename durable failed: `target` already holds the new bytes.
    bool replaced = false;
};

/// The hidden temporary a replace of `target` writes first: ".<name>.<UUID>.tmp" beside it.
QString temporaryFilePath(const QString& target);
/// Whether `name` is a temporary that a replace of a file named `targetName` would write.
bool isTemporaryFileName(const QString& name, const QString& targetName);

/// Replaces `target` with `bytes` durably: a new temporary file (created owner-only, then set to
/// `mode`) is written whole, fsynced, renamed over the target and the directory fsynced; a link
/// at the target is replaced, never followed. `mayReplace`, asked just before the rename, can
/// still refuse (the error is then EEXIST on the target). On any failure before the rename the
/// temporary is removed and the target is untouched.
std::optional<FileWriteError> replaceFile(const QString& target, const QByteArray& bytes, mode_t mode,
    const std::function<bool()>& mayReplace = {});

} // namespace tav::platform
