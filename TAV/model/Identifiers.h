#pragma once
// Small shared helpers for identities and texts: UUID strings, the one
// bundle-identifier comparison key, user-perceived character counts and the
// stored date form.

#include <QString>
#include <QUuid>

#include <optional>

namespace tav {

/// The prefix of every reverse-DNS name the application makes (queue labels, thread markers, types).
inline constexpr char reverseDnsPrefix[] = "org.tavimo";

/// The standard upper-case string form of a UUID, without braces.
QString uuidString(const QUuid& id);

/// Parses exactly 8-4-4-4-12 hexadecimal digits (either case); anything else is absent.
/// QUuid::fromString accepts braces and maps garbage to the null UUID, which is a valid id here.
std::optional<QUuid> parseUuid(QStringView text);

/// The one key under which bundle identifiers are compared, hashed and matched.
QString bundleIdentifierKey(const QString& bundleIdentifier);
/// bundleIdentifierKey(identifier) == key, without the lower-cased copy when the identifier is
/// ASCII (a matched input checks every application of a scope).
bool hasBundleIdentifierKey(const QString& identifier, const QString& key);
/// The hash of an ASCII identifier's key, lowering letters in place; absent when the text is not
/// ASCII. For ASCII text, lowering letters is exactly the key's rule.
std::optional<size_t> asciiBundleIdentifierKeyHash(QStringView identifier, size_t seed = 0);
/// Whether two ASCII identifiers have the same key.
bool asciiBundleIdentifiersShareKey(QStringView a, QStringView b);
/// bundleIdentifierKey(a) == bundleIdentifierKey(b), without lower-cased copies when both are
/// ASCII (every save and every commit compares each application of every scope).
bool haveSameBundleIdentifierKey(const QString& a, const QString& b);

/// Number of user-perceived characters (extended grapheme clusters).
qsizetype userPerceivedLength(const QString& text);
/// Whether the text has at most `limit` user-perceived characters; segments only texts that
/// are longer than the limit in code units.
bool userPerceivedLengthAtMost(const QString& text, qsizetype limit);

/// The first `count` user-perceived characters of the text (all of it when it is shorter).
QString userPerceivedPrefix(const QString& text, qsizetype count);

/// Number of bytes of the text's UTF-8 encoding, without building it.
qsizetype utf8Length(QStringView text);

/// Dates are stored as seconds since 1 January 2001 00:00:00 UTC.
using ReferenceDate = double;
/// Seconds between 1 January 1970 and 1 January 2001.
inline constexpr double referenceDateUnixOffset = 978307200.0;
/// The current time as a reference date.
ReferenceDate referenceDateNow();

} // namespace tav
