/*
 * Writes JSON text into one growing buffer as the caller hands over keys and values in document
 * order. Each key and value first passes through beginItem, which picks comma, line break and
 * indentation from the innermost open level and from m_afterKey. Inside an object, a key must come
 * before each value, and every container must be closed before take. The functions at the end
 * parse and format whole documents through QJsonDocument instead, reporting bad input as
 * JSONReadError.
 */
#include "TAV/model/JSONTextWriter.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tav {

namespace {

constexpr qsizetype kIndentWidth = 4;
constexpr char kHexDigits[] = "0123456789abcdef";

} // namespace

JSONTextWriter::JSONTextWriter(qsizetype expectedSize)
{
    m_out.resize(std::max<qsizetype>(expectedSize, 256));
}

char* JSONTextWriter::extend(qsizetype n)
{
    // Doubling keeps repeated appends cheap. The larger of the two sizes covers a request beyond
    // the double, and also the empty buffer that take leaves behind.
    if (m_size + n > m_out.size())
        m_out.resize(std::max(m_out.size() * 2, m_size + n));
    // Valid only until the next call, as a resize can move the buffer; callers fill the bytes at
    // once.
    char* at = m_out.data() + m_size;
    m_size += n;
    return at;
}

void JSONTextWriter::put(const char* bytes, qsizetype n)
{
    std::memcpy(extend(n), bytes, size_t(n));
}

void JSONTextWriter::indent(qsizetype depth)
{
    const qsizetype n = depth * kIndentWidth;
    std::memset(extend(n), ' ', size_t(n));
}

void JSONTextWriter::beginItem()
{
    // The key has already written the comma and indentation, so its value follows on the same
    // line.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_levels.empty())
        return;
    Level& level = m_levels.back();
    if (!level.empty)
        put(",\n", 2);
    level.empty = false;
    indent(qsizetype(m_levels.size()));
}

void JSONTextWriter::begin(bool isObject, char open)
{
    beginItem();
    put(open);
    // Written even for an empty container, so an empty outermost array comes out as "[", a line
    // break and "]".
    put('\n');
    Level level;
    level.isObject = isObject;
    m_levels.push_back(level);
}

void JSONTextWriter::end(char close)
{
    Q_ASSERT(!m_levels.empty() && !m_afterKey);
    const bool empty = m_levels.back().empty;
    // Popped before indenting, so the closing bracket lines up with the line that opened the
    // container.
    m_levels.pop_back();
    // Items end without a line break, so the last one needs it here; an empty container still has
    // the one from begin.
    if (!empty)
        put('\n');
    indent(qsizetype(m_levels.size()));
    put(close);
}

void JSONTextWriter::beginObject()
{
    begin(true, '{');
}

void JSONTextWriter::endObject()
{
    Q_ASSERT(m_levels.back().isObject);
    end('}');
}

void JSONTextWriter::beginArray()
{
    begin(false, '[');
}

void JSONTextWriter::endArray()
{
    Q_ASSERT(!m_levels.back().isObject);
    end(']');
}

void JSONTextWriter::key(const QString& key)
{
    Q_ASSERT(!m_levels.empty() && m_levels.back().isObject && !m_afterKey);
#ifndef QT_NO_DEBUG
    Level& level = m_levels.back();
    // The order is strict, so a repeated key fails too. The test runs before beginItem clears
    // level.empty, which lets an empty string be the first key.
    Q_ASSERT_X(level.empty || level.lastKey < key, "JSONTextWriter::key", "keys must come in sorted order");
    level.lastKey = key;
#endif
    beginItem();
    string(key);
    put(": ", 2);
    // Set only after beginItem has run for the key itself, or the key would lose its separator.
    m_afterKey = true;
}

void JSONTextWriter::string(QStringView text)
{
    put('"');
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
        // Runs of plain ASCII go out in one piece.
        const char16_t* run = p;
        while (p < end && *p >= 0x20 && *p < 0x80 && *p != u'"' && *p != u'\\')
            ++p;
        if (p > run) {
            // Each unit in the run is below 0x80 and takes one byte, so the run's length is the
            // exact size.
            char* out = extend(p - run);
            for (const char16_t* c = run; c < p; ++c)
                *out++ = char(*c);
        }
        if (p == end)
            break;
        const char16_t c = *p++;
        // Each continue goes on with the outer loop, past the encoding below.
        switch (c) {
        case u'"':
            put("\\\"", 2);
            continue;
        case u'\\':
            put("\\\\", 2);
            continue;
        case u'\b':
            put("\\b", 2);
            continue;
        case u'\f':
            put("\\f", 2);
            continue;
        case u'\n':
            put("\\n", 2);
            continue;
        case u'\r':
            put("\\r", 2);
            continue;
        case u'\t':
            put("\\t", 2);
            continue;
        default:
            break;
        }
        // Lone surrogates must be caught before the UTF-8 branches: a high surrogate that gets
        // past this test has its partner at p, so reading *p++ below stays in range.
        if (c < 0x20
            || (QChar::isSurrogate(c)
                && !(QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)))) {
            // Other control characters, and lone surrogates, which have no UTF-8 form; the
            // escape keeps them readable and lets them round-trip.
            const char escape[6] = {'\\', 'u', kHexDigits[(c >> 12) & 0xF], kHexDigits[(c >> 8) & 0xF],
                kHexDigits[(c >> 4) & 0xF], kHexDigits[c & 0xF]};
            put(escape, 6);
        } else if (c < 0x800) {
            const char bytes[2] = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
            put(bytes, 2);
        } else if (QChar::isHighSurrogate(c)) {
            // D83D DE00 joins to U+1F600 and is written as F0 9F 98 80.
            const char32_t u = QChar::surrogateToUcs4(c, *p++);
            const char bytes[4] = {char(0xF0 | (u >> 18)), char(0x80 | ((u >> 12) & 0x3F)),
                char(0x80 | ((u >> 6) & 0x3F)), char(0x80 | (u & 0x3F))};
            put(bytes, 4);
        } else {
            const char bytes[3]
                = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
            put(bytes, 3);
        }
    }
    put('"');
}

void JSONTextWriter::value(const QString& text)
{
    beginItem();
    string(text);
}

void JSONTextWriter::value(qint64 number)
{
    beginItem();
    // The longest qint64 takes 20 characters with its sign, so the conversion cannot run out of
    // room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    put(buffer, result.ptr - buffer);
}

void JSONTextWriter::value(double number)
{
    if (!std::isfinite(number)) {
        null();
        return;
    }
    // QJsonValue keeps a whole number within the double's exact range as an integer.
    constexpr double exactLimit = 9007199254740992.0; // 2^53
    // The range test also keeps the cast to qint64 defined. 3.0 is written as 3 and -0.0 as 0; the
    // lower bound rounds to -2^53 in a double.
    if (number == std::trunc(number) && number <= exactLimit && number >= -exactLimit - 1) {
        value(qint64(number));
        return;
    }
    beginItem();
    // The fewest digits that read back as the same double, so 0.1 stays 0.1.
    const QByteArray text = QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
    put(text.constData(), text.size());
}

void JSONTextWriter::value(bool flag)
{
    beginItem();
    if (flag)
        put("true", 4);
    else
        put("false", 5);
}

void JSONTextWriter::null()
{
    beginItem();
    put("null", 4);
}

QByteArray JSONTextWriter::take()
{
    Q_ASSERT(m_levels.empty() && !m_afterKey);
    // A writer that was given nothing returns an empty array, without a line break.
    if (m_size > 0)
        put('\n');
    // Cuts off the spare room that extend reserved, which is not text.
    m_out.truncate(m_size);
    m_size = 0;
    return std::exchange(m_out, {});
}

// MARK: Whole texts

JSONReadError::JSONReadError(const QString& description)
    : m_what(description.toUtf8())
{
}

QJsonValue parseJSON(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Tested first because a failed parse leaves a null document, which would otherwise come back
    // as a Null value.
    if (error.error != QJsonParseError::NoError)
        throw notJSONError(error);
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    return QJsonValue(QJsonValue::Null);
}

JSONReadError notJSONError(const QJsonParseError& error)
{
    return JSONReadError(QStringLiteral("The saved data is not valid JSON (%1 at byte %2).")
                             .arg(error.errorString())
                             .arg(error.offset));
}

QByteArray formattedJSON(const QJsonArray& array)
{
    // QJsonObject keeps its keys sorted, so every object is written in key order.
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QByteArray formattedJSON(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace tav
