#include "TAV/model/JSONArrayElements.h"

#include <cstring>

namespace tav {

namespace {

bool isJSONWhitespace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

/// The position after the object starting at `from`, or -1 when the text ends first or nests
/// deeper than allowed.
qsizetype objectEnd(const char* data, qsizetype size, qsizetype from, int maximumDepth)
{
    int depth = 0;
    for (qsizetype i = from; i < size; ++i) {
        switch (data[i]) {
        case '{':
        case '[':
            if (++depth > maximumDepth)
                return -1;
            break;
        case '}':
        case ']':
            // A mismatched bracket still balances here; the element's own parse rejects it.
            if (--depth == 0)
                return i + 1;
            break;
        case '"': {
            // Strings are most of a data file: jump from escape to escape up to the closing
            // quote. The quote is searched again only when an escape turned it into text.
            qsizetype quote = -1;
            for (++i;;) {
                if (quote < i) {
                    const void* found = std::memchr(data + i, '"', size_t(size - i));
                    if (!found)
                        return -1;
                    quote = static_cast<const char*>(found) - data;
                }
                const void* escape = std::memchr(data + i, '\\', size_t(quote - i));
                if (!escape) {
                    i = quote;
                    break;
                }
                i = static_cast<const char*>(escape) - data + 2;
                if (i > size)
                    return -1;
            }
            break;
        }
        default:
            break;
        }
    }
    return -1;
}

qsizetype skipWhitespace(const char* data, qsizetype size, qsizetype i)
{
    while (i < size && isJSONWhitespace(data[i]))
        ++i;
    return i;
}

} // namespace

std::optional<QList<QByteArrayView>> jsonArrayObjectTexts(QByteArrayView text, int maximumDepth)
{
    const char* data = text.data();
    const qsizetype size = text.size();
    qsizetype i = skipWhitespace(data, size, 0);
    if (i >= size || data[i] != '[')
        return std::nullopt;
    i = skipWhitespace(data, size, i + 1);

    QList<QByteArrayView> elements;
    if (i < size && data[i] == ']') {
        ++i;
    } else {
        for (;;) {
            if (i >= size || data[i] != '{')
                return std::nullopt;
            const qsizetype end = objectEnd(data, size, i, maximumDepth);
            if (end < 0)
                return std::nullopt;
            elements.append(text.sliced(i, end - i));
            i = skipWhitespace(data, size, end);
            if (i >= size)
                return std::nullopt;
            if (data[i] == ']') {
                ++i;
                break;
            }
            if (data[i] != ',')
                return std::nullopt;
            i = skipWhitespace(data, size, i + 1);
        }
    }
    if (skipWhitespace(data, size, i) != size)
        return std::nullopt;
    return elements;
}

} // namespace tav
