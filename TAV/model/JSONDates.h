#pragma once
// The two stored forms of a date: seconds since 1 January 2001 in the data
// files, ISO-8601 texts in the preset documents.

#include "TAV/model/Identifiers.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace tav {

/// How the enclosing file stores dates: data files keep seconds since 1 January 2001,
/// preset documents keep ISO-8601 texts.
enum class JSONDateForm { referenceSeconds, iso8601 };

/// A date in the given form; absent when the value is not one.
std::optional<ReferenceDate> decodeDate(const QJsonValue& value, JSONDateForm dateForm);

/// "YYYY-MM-DDTHH:MM:SSZ" in UTC, floored to whole seconds; dates outside the years
/// 0000...9999 are clamped to them.
QString iso8601String(ReferenceDate date);
/// Exactly "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "+HH:MM"/"-HH:MM", with a real calendar date.
std::optional<ReferenceDate> parseIso8601(QStringView text);

} // namespace tav
