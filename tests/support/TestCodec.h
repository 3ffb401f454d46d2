#pragma once
// A tiny collection codec for the guarded-storage tests: a JSON array of texts
// with repair, migration and restriction rules.

#include "TAV/storage/SecurePersistenceFile.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

namespace tav::test {

using Texts = QStringList;

/// Decoding rules, by element (positions are 1-based):
/// - not JSON, or not an array: throws;
/// - "repair:<s>" becomes "<s>" with the repair note "Element <p> was repaired.";
/// - null, true/false, objects and arrays are dropped with "Element <p> was dropped.";
/// - "legacy:<s>" becomes "<s>" with the migration note "Legacy elements were migrated.";
/// - a number n becomes n times "x" with the migration note "Counted elements were expanded.";
/// - "future:<s>" stays as it is with the restriction note "Future elements stay as they are.".
/// A collection holding "invalid" fails validation. Encoding is compact JSON.
inline PersistenceDecoded<Texts> decodeTexts(const QByteArray& bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw std::runtime_error(parseError.errorString().toStdString());
    if (!document.isArray())
        throw PersistenceError::invalidCollection(
            QStringLiteral("The test file does not contain a JSON array."));
    PersistenceDecoded<Texts> result;
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString position = QString::number(i + 1);
        const QJsonValue element = array.at(i);
        if (element.isDouble()) {
            result.value.append(QString(qsizetype(element.toDouble()), QLatin1Char('x')));
            result.migrationNotes.append(QStringLiteral("Counted elements were expanded."));
        } else if (!element.isString()) {
            result.repairNotes.append(
                QStringLiteral("Element ") + position + QStringLiteral(" was dropped."));
        } else if (QString text = element.toString(); text.startsWith(QLatin1String("repair:"))) {
            result.value.append(text.mid(7));
            result.repairNotes.append(
                QStringLiteral("Element ") + position + QStringLiteral(" was repaired."));
        } else if (text.startsWith(QLatin1String("legacy:"))) {
            result.value.append(text.mid(7));
            result.migrationNotes.append(QStringLiteral("Legacy elements were migrated."));
        } else {
            if (text.startsWith(QLatin1String("future:")))
                result.restrictionNotes.append(QStringLiteral("Future elements stay as they are."));
            result.value.append(std::move(text));
        }
    }
    result.migrationNotes.removeDuplicates();
    result.restrictionNotes.removeDuplicates();
    return result;
}

inline QByteArray encodeTexts(const Texts& texts)
{
    return QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact);
}

inline PersistenceCodec<Texts> textCodec()
{
    return {encodeTexts, decodeTexts, [](const Texts& texts) {
                if (texts.contains(QStringLiteral("invalid")))
                    throw PersistenceError::invalidCollection(
                        QStringLiteral("The test collection holds an invalid element."));
            }};
}

/// A collection whose compact encoding is exactly `size` bytes: ["xxx…"].
inline Texts textsOfEncodedSize(qsizetype size)
{
    return {QString(size - 4, QLatin1Char('x'))};
}

} // namespace tav::test
