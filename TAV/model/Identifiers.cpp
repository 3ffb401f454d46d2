/*
 * Brings identities, texts and the current time into the forms in which they are compared,
 * measured and stored. Two bundle identifiers match when their lower-cased keys are equal; the
 * ASCII helpers reach that answer without building lowered copies, and other texts go through
 * bundleIdentifierKey. Text is measured in three different units here: UTF-16 code units, grapheme
 * clusters and UTF-8 bytes. No function keeps state between calls.
 */
#include "TAV/model/Identifiers.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QTextBoundaryFinder>
#include <QVarLengthArray>

#include <algorithm>

namespace tav {

QString uuidString(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(QStringView text)
{
    static constexpr qsizetype groups[] = {8, 4, 4, 4, 12};
    // 32 digits and 4 hyphens make 36 code units, so this check keeps each index below in range;
    // the hyphens fall at 8, 13, 18 and 23.
    if (text.size() != 36)
        return std::nullopt;
    qsizetype pos = 0;
    for (qsizetype g = 0; g < 5; ++g) {
        if (g > 0) {
            if (text[pos] != QLatin1Char('-'))
                return std::nullopt;
            ++pos;
        }
        for (qsizetype i = 0; i < groups[g]; ++i, ++pos) {
            const char16_t c = text[pos].unicode();
            const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
            if (!hex)
                return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

QString bundleIdentifierKey(const QString& bundleIdentifier)
{
    return bundleIdentifier.toLower();
}

namespace {

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

// The key must already be lower-cased: only the identifier's letters are folded here, so a key
// with an ASCII capital matches no ASCII identifier.
bool hasBundleIdentifierKey(const QString& identifier, const QString& key)
{
    if (!isAscii(identifier))
        return bundleIdentifierKey(identifier) == key;
    if (identifier.size() != key.size())
        return false;
    for (qsizetype i = 0; i < identifier.size(); ++i)
        if (asciiLower(identifier[i].unicode()) != key[i].unicode())
            return false;
    return true;
}

std::optional<size_t> asciiBundleIdentifierKeyHash(QStringView identifier, size_t seed)
{
    QVarLengthArray<char16_t, 128> lowered(identifier.size());
    char16_t seen = 0;
    for (qsizetype i = 0; i < identifier.size(); ++i) {
        const char16_t c = identifier[i].unicode();
        // OR-ing the units shows after one pass whether one of them was 0x80 or above.
        seen |= c;
        lowered[i] = asciiLower(c);
    }
    if (seen >= 0x80)
        return std::nullopt;
    return qHash(QStringView(lowered.data(), lowered.size()), seed);
}

// Both texts must be ASCII, which is not checked: "É" and "é" differ here although their keys are
// equal.
bool asciiBundleIdentifiersShareKey(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i].unicode()) != asciiLower(b[i].unicode()))
            return false;
    }
    return true;
}

bool haveSameBundleIdentifierKey(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    // Both sides have to be ASCII, since a non-ASCII text can share a key with an ASCII one: the
    // Kelvin sign U+212A lowers to a plain "k".
    if (isAscii(a) && isAscii(b))
        return asciiBundleIdentifiersShareKey(a, b);
    return bundleIdentifierKey(a) == bundleIdentifierKey(b);
}

qsizetype userPerceivedLength(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each boundary found ends one cluster: "e", U+0301, "a" has boundaries at 2 and 3, so three
    // code units count as 2.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool userPerceivedLengthAtMost(const QString& text, qsizetype limit)
{
    // A grapheme cluster is at least one code unit, so a short text needs no segmentation.
    if (text.size() <= limit)
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        // Stops at the first cluster past the limit, so a long text is not segmented to its end.
        if (++count > limit)
            return false;
    }
    return true;
}

QString userPerceivedPrefix(const QString& text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        // The cut lies on a cluster boundary, so an accent or surrogate pair is never split from
        // its base.
        end = next;
    }
    return text.left(end);
}

qsizetype utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // A pair is two code units but one 4-byte character, so the second unit is skipped;
            // "é€😀" gives 2 + 3 + 4 = 9.
            bytes += 4;
            ++i;
        } else {
            bytes += 3; // BMP character, or a lone surrogate encoded as U+FFFD
        }
    }
    return bytes;
}

ReferenceDate referenceDateNow()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - referenceDateUnixOffset;
}

} // namespace tav
