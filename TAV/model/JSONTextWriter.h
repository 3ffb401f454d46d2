#pragma once
// Writes indented JSON text straight from records, in the layout of
// QJsonDocument::toJson(Indented), without building a QJsonDocument first: data
// files of several megabytes are written on every edit. Beside it, the reading
// of a whole JSON text and the formatting of a built one.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <exception>
#include <vector>

namespace tav {

/// Callers give object keys in sorted order, so the text has sorted keys as the data files
/// require; debug builds check it.
class JSONTextWriter {
public:
    explicit JSONTextWriter(qsizetype expectedSize = 0);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    /// The key of the next value in the current object.
    void key(const QString& key);

    void value(const QString& text);
    void value(qint64 number);
    /// Whole numbers are written as integers, as QJsonValue stores them; non-finite as null.
    void value(double number);
    void value(bool flag);
    void value(int number) { value(qint64(number)); }
    void null();

    /// The text, with a final newline once the outermost value is complete.
    QByteArray take();

private:
    struct Level {
        bool isObject = false;
        bool empty = true;
#ifndef QT_NO_DEBUG
        QString lastKey;
#endif
    };

    /// Separator and indentation before a value or a key.
    void beginItem();
    void indent(qsizetype depth);
    void begin(bool isObject, char open);
    void end(char close);
    void string(QStringView text);
    /// `n` more bytes at the end of the text, to be filled by the caller.
    char* extend(qsizetype n);
    void put(const char* bytes, qsizetype n);
    void put(char byte)
    {
        *extend(1) = byte;
    }

    /// Grown by doubling; only the first m_size bytes are text.
    QByteArray m_out;
    qsizetype m_size = 0;
    std::vector<Level> m_levels;
    bool m_afterKey = false;
};

// MARK: Whole texts

/// Bytes that are not JSON, or JSON of the wrong shape for the file that held it.
class JSONReadError : public std::exception {
public:
    explicit JSONReadError(const QString& description);
    QString description() const { return QString::fromUtf8(m_what); }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QByteArray m_what;
};

/// The top-level value of a JSON text; throws JSONReadError when the bytes are not JSON.
QJsonValue parseJSON(const QByteArray& bytes);
/// What parseJSON throws for bytes that are not JSON.
JSONReadError notJSONError(const QJsonParseError& error);

/// The top-level array of a JSON text. Bytes that are not JSON throw what `notJSON` makes of the
/// parser's error, JSON of another shape what `notAnArray()` makes, so each file names its faults.
template <typename NotJSON, typename NotAnArray>
QJsonArray parseJSONArray(const QByteArray& bytes, NotJSON notJSON, NotAnArray notAnArray)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw notJSON(error);
    if (!document.isArray())
        throw notAnArray();
    return document.array();
}
/// Pretty-printed, keys sorted.
QByteArray formattedJSON(const QJsonArray& array);
QByteArray formattedJSON(const QJsonObject& object);

} // namespace tav
