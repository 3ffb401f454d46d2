#pragma once
// The preset document (".tavpreset"): one custom preset as a JSON object that
// carries a layout to another machine, with its export and its guarded import.

#include "TAV/model/ShortcutPreset.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tav {

/// The first, partial reading of a document: enough to refuse a foreign or newer one.
struct ShortcutPresetDocumentHeader {
    qint64 formatVersion = 0;
    QString product;

    /// Absent unless the value is an object with an integer "formatVersion" and a text "product".
    static std::optional<ShortcutPresetDocumentHeader> decode(const QJsonValue& value);
};

struct ShortcutPresetDocument {
    static constexpr qint64 currentFormatVersion = 3;
    static constexpr qint64 oldestFormatVersion = 1;
    /// Decimal, for reading and writing alike.
    static constexpr qint64 maximumFileSize = 5'000'000;
    static constexpr const char* productName = "TAV";
    static constexpr const char* fileExtension = "tavpreset";

    qint64 formatVersion = currentFormatVersion;
    QString product = QLatin1String(productName);
    QString name;
    QList<ShortcutFolder> folders;
    QList<ShortcutBinding> bindings;
    ReferenceDate exportedAt = 0;

    /// Validates the preset, writes it as a version 3 document stamped now, proves that the bytes
    /// read back to a valid preset, and replaces `path` with them atomically at mode 0600.
    /// Throws PresetError, or the file system's error; nothing is written on failure.
    static void exportDocument(const QString& name, const QList<ShortcutFolder>& folders,
        const QList<ShortcutBinding>& bindings, const QString& path);
    /// Reads a regular file of at most 5,000,000 bytes and returns its checked document (see
    /// fromData). Throws PresetError, or the file system's error when the file cannot be read.
    static ShortcutPresetDocument importDocument(const QString& path);
    /// The document in `bytes`, refused unless it is one of this product in a known version and
    /// its preset validates. Its shortcuts are normalised; versions 1 and 2 lose their folders
    /// and folder assignments. The name is as stored. Throws PresetError.
    static ShortcutPresetDocument fromData(const QByteArray& bytes);

    /// All six keys; every date an ISO-8601 text in UTC with whole seconds.
    QJsonObject encode() const;
    /// Absent when a required part is unreadable: any key but "folders" missing, a folder
    /// unreadable, an element of "bindings" that is not an object, a date not in ISO-8601 form.
    static std::optional<ShortcutPresetDocument> decode(const QJsonValue& value);

    bool operator==(const ShortcutPresetDocument&) const = default;
};

} // namespace tav
