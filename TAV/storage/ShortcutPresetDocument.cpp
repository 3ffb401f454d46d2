/*
 * Writes a named set of folders and shortcuts to a JSON document and reads it back. Export
 * validates the preset, encodes it, then decodes and validates its own output before touching the
 * target. Import reads a bounded file and passes the bytes to fromData, which checks the header,
 * decodes the body, adapts older formats and validates the result. The decoders return nullopt for
 * a wrong shape, and their callers turn that into an exception.
 */
#include "TAV/storage/ShortcutPresetDocument.h"

#include "TAV/model/ShortcutJSON.h"
#include "TAV/storage/SecurePersistenceFile.h"
#include "platform/FileAccess.h"

#include <QFileInfo>

namespace tav {

namespace {

namespace Key {
const QString formatVersion = QStringLiteral("formatVersion");
const QString product = QStringLiteral("product");
const QString name = QStringLiteral("name");
const QString folders = QStringLiteral("folders");
const QString bindings = QStringLiteral("bindings");
const QString exportedAt = QStringLiteral("exportedAt");
} // namespace Key

// Used for both encoding and decoding, which must agree for exported dates to be readable again.
constexpr JSONDateForm kDateForm = JSONDateForm::iso8601;

// Being noreturn lets callers use a checked optional straight after it, and lets switch cases end
// with it without a break.
[[noreturn]] void fail(PresetError::Kind kind)
{
    throw PresetError(kind);
}

} // namespace

// Reads just the version and product, ignoring other fields, so a document in an unsupported
// format can be recognised even when its body could not be decoded.
std::optional<ShortcutPresetDocumentHeader> ShortcutPresetDocumentHeader::decode(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const std::optional<qint64> version = decodeInteger(o.value(Key::formatVersion));
    const QJsonValue product = o.value(Key::product);
    if (!version || !product.isString())
        return std::nullopt;
    return ShortcutPresetDocumentHeader{*version, product.toString()};
}

QJsonObject ShortcutPresetDocument::encode() const
{
    return {{Key::formatVersion, formatVersion}, {Key::product, product}, {Key::name, name},
        {Key::folders, tav::encode(folders, kDateForm)}, {Key::bindings, tav::encode(bindings, kDateForm)},
        {Key::exportedAt, encodeDate(exportedAt, kDateForm)}};
}

// Checks shape only: neither the product name nor the version range is tested here, and fromData
// must do that first. One missing or mistyped required field rejects the whole document.
std::optional<ShortcutPresetDocument> ShortcutPresetDocument::decode(const QJsonValue& value)
{
    const std::optional<ShortcutPresetDocumentHeader> header = ShortcutPresetDocumentHeader::decode(value);
    if (!header)
        return std::nullopt;
    const QJsonObject o = value.toObject();
    ShortcutPresetDocument document;
    document.formatVersion = header->formatVersion;
    document.product = header->product;

    const QJsonValue name = o.value(Key::name);
    if (!name.isString())
        return std::nullopt;
    document.name = name.toString();

    // Folders are read strictly: a document is one deliberate layout, not a file to salvage.
    const QJsonValue folders = o.value(Key::folders);
    // An absent or null folders field leaves the list empty, which lets documents without folders
    // decode. Any other value that is not an array is an error.
    if (!folders.isUndefined() && !folders.isNull()) {
        if (!folders.isArray())
            return std::nullopt;
        std::optional<QList<ShortcutFolder>> read = decodeAllElements<ShortcutFolder>(
            folders.toArray(), [](const QJsonValue& e) { return decodeShortcutFolder(e, kDateForm); });
        if (!read)
            return std::nullopt;
        document.folders = std::move(*read);
    }

    // Each shortcut is read leniently, but an element that is not one at all spoils the document.
    const QJsonValue bindings = o.value(Key::bindings);
    if (!bindings.isArray())
        return std::nullopt;
    std::optional<QList<ShortcutBinding>> read = decodeAllElements<ShortcutBinding>(
        bindings.toArray(), [](const QJsonValue& e) { return decodeShortcutBinding(e, kDateForm); });
    if (!read)
        return std::nullopt;
    document.bindings = std::move(*read);

    // The export date is required, so a document without a readable one is rejected even if its
    // shortcuts are fine.
    const std::optional<ReferenceDate> exportedAt = decodeDate(o.value(Key::exportedAt), kDateForm);
    if (!exportedAt)
        return std::nullopt;
    document.exportedAt = *exportedAt;
    return document;
}

void ShortcutPresetDocument::exportDocument(const QString& name, const QList<ShortcutFolder>& folders,
    const QList<ShortcutBinding>& bindings, const QString& path)
{
    ShortcutPreset::validate(name, folders, bindings);

    ShortcutPresetDocument document;
    document.name = name;
    document.folders = folders;
    document.bindings = bindings;
    document.exportedAt = referenceDateNow();
    const QByteArray bytes = formattedJSON(document.encode());
    // The limit is the one import applies, so an export cannot produce a file that import would
    // refuse for its size.
    if (bytes.size() > maximumFileSize)
        fail(PresetError::Kind::fileTooLarge);

    // Whole-second dates and the lenient shortcut reader must still give a valid preset.
    const std::optional<ShortcutPresetDocument> decoded = decode(parseJSON(bytes));
    if (!decoded)
        throw JSONReadError(description(ShortcutJSONError::missingOrInvalidField));
    ShortcutPreset::validate(decoded->name, decoded->folders, decoded->bindings);

    // The temporary file is created owner-only, so the document is never readable by others.
    const QString target = QFileInfo(path).absoluteFilePath();
    // The write comes last, so a preset that fails any check above leaves an existing file at the
    // target as it was.
    SecurePersistenceFile::atomicWrite(bytes, target);
}

ShortcutPresetDocument ShortcutPresetDocument::importDocument(const QString& path)
{
    const QString source = QFileInfo(path).absoluteFilePath();
    // The limit is given to the reader, so an oversized file is reported as tooLarge instead of
    // being handed over as data.
    platform::FileRead read = platform::readFile(source, maximumFileSize);
    switch (read.status) {
    case platform::FileRead::Status::data:
        break;
    case platform::FileRead::Status::tooLarge:
        fail(PresetError::Kind::fileTooLarge);
    // A FIFO or a device has no size and might never end; it is no preset file.
    case platform::FileRead::Status::notRegularFile:
        fail(PresetError::Kind::invalidDocument);
    case platform::FileRead::Status::notFound:
    case platform::FileRead::Status::failed:
        // Missing and unreadable files keep their system error and path, unlike content problems,
        // which become a PresetError.
        throw FileSystemError(read.error, source);
    }
    return fromData(read.data);
}

ShortcutPresetDocument ShortcutPresetDocument::fromData(const QByteArray& bytes)
{
    // Checked here too because this function can be called with bytes that did not come through
    // importDocument.
    if (bytes.size() > maximumFileSize)
        fail(PresetError::Kind::fileTooLarge);
    QJsonValue value;
    try {
        value = parseJSON(bytes);
    } catch (const JSONReadError&) {
        fail(PresetError::Kind::invalidDocument);
    }

    const std::optional<ShortcutPresetDocumentHeader> header = ShortcutPresetDocumentHeader::decode(value);
    if (!header)
        fail(PresetError::Kind::invalidDocument);
    // Tested before the full decode so that a document one version newer than the current one
    // reports unsupportedFormat, not invalidDocument, even if its fields have changed. Both ends
    // of the range are accepted.
    if (header->product != QLatin1String(productName) || header->formatVersion < oldestFormatVersion
        || header->formatVersion > currentFormatVersion)
        fail(PresetError::Kind::unsupportedFormat);

    std::optional<ShortcutPresetDocument> document = decode(value);
    if (!document)
        fail(PresetError::Kind::invalidDocument);
    for (ShortcutBinding& binding : document->bindings)
        binding = binding.normalizedForCompatibility();
    // Folders arrived with version 3; older shortcuts' folder ids point at nothing.
    if (document->formatVersion < currentFormatVersion) {
        // Folders are dropped even if an older document carries some. The folder ids must go with
        // them, or shortcuts would refer to folders no longer in the list.
        document->folders.clear();
        // normalizedForCompatibility has already cleared the decode flags.
        for (ShortcutBinding& binding : document->bindings)
            binding.folderID.reset();
    }
    // Validation runs last because normalizing and clearing folder ids change what is returned;
    // checking earlier would test a different preset.
    ShortcutPreset::validate(document->name, document->folders, document->bindings);
    return std::move(*document);
}

} // namespace tav
