/*
 * Holds the streaming JSON writer to the exact bytes of QJsonDocument's indented output. One test
 * walks arbitrary JSON values through the writer and compares the text with Qt's for the same
 * value. The other compares the direct writing of a shortcut list with the document built by
 * encode, in both date forms, so the two ways of producing the text cannot drift apart.
 */
#include "TAV/model/JSONTextWriter.h"

#include "TAV/model/ShortcutJSON.h"

#include "fixtures/MixedShortcuts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <limits>

using namespace tav;
using namespace tav::test;

// googletest finds this by argument-dependent lookup, and QByteArray lives in the global
// namespace, so the function must stay outside the unnamed namespace below.
void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}

namespace {

/// Writes any JSON value through the writer; QJsonObject iterates its keys sorted.
void writeValue(JSONTextWriter& w, const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Object: {
        const QJsonObject o = v.toObject();
        w.beginObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            w.key(it.key());
            writeValue(w, it.value());
        }
        w.endObject();
        return;
    }
    case QJsonValue::Array:
        w.beginArray();
        for (const QJsonValue& element : v.toArray())
            writeValue(w, element);
        w.endArray();
        return;
    case QJsonValue::String:
        w.value(v.toString());
        return;
    case QJsonValue::Double:
        // toInteger returns its default when the number is not a whole qint64, so two different
        // defaults expose that case: 0.1 gives 0 and then 1 and is written as a double, while 1e5
        // gives 100000 twice and takes the integer overload.
        if (const qint64 whole = v.toInteger(0); whole == v.toInteger(1))
            w.value(whole);
        else
            w.value(v.toDouble());
        return;
    case QJsonValue::Bool:
        w.value(v.toBool());
        return;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        w.null();
        return;
    }
}

QByteArray written(const QJsonValue& v)
{
    JSONTextWriter w;
    writeValue(w, v);
    return w.take();
}

QByteArray qtText(const QJsonValue& v)
{
    // The root must be an object or an array; a bare scalar would turn into an empty array here,
    // which is why the scalars in the table are wrapped in one.
    return v.isObject() ? QJsonDocument(v.toObject()).toJson(QJsonDocument::Indented)
                        : QJsonDocument(v.toArray()).toJson(QJsonDocument::Indented);
}

} // namespace

TEST(JSONTextWriter, WritesWhatQtWritesForTheSameDocument)
{
    QString hostile = QStringLiteral("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f é ü 中 😀 e\u0301");
    hostile += QChar(0xD800); // lone high surrogate
    // The letter keeps the two surrogates apart; side by side they would form a valid pair and no
    // longer test lone ones.
    hostile += QStringLiteral("x");
    hostile += QChar(0xDC00); // lone low surrogate
    const QJsonArray doubles{0.1, 1e-7, 1e5, 1e21, -2.5, 788918400.123456, 9007199254740992.0,
        9007199254740994.0, -0.0, 5e-324, 1.7976931348623157e308};
    const QJsonArray integers{qint64(0), qint64(-1), std::numeric_limits<qint64>::max(),
        std::numeric_limits<qint64>::min(), qint64(1) << 53};
    const struct {
        const char* label;
        QJsonValue value;
    } cases[] = {
        {"empty array", QJsonArray{}},
        {"empty object", QJsonObject{}},
        {"nested empties", QJsonArray{QJsonArray{}, QJsonObject{}, QJsonObject{{"a", QJsonArray{}}}}},
        {"texts", QJsonArray{QString(), hostile, QStringLiteral("plain")}},
        {"keys", QJsonObject{{hostile, 1}, {"", 2}, {"Z", 3}, {"a", 4}, {"é", 5}}},
        {"doubles", doubles},
        {"integers", integers},
        {"scalars", QJsonArray{true, false, QJsonValue::Null}},
        {"deep", QJsonObject{{"a", QJsonObject{{"b", QJsonArray{QJsonObject{{"c", QJsonArray{1, 2}}}}}}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(written(c.value), qtText(c.value)) << c.label;
}

TEST(JSONTextWriter, ShortcutListsMatchTheirDocumentForm)
{
    QList<ShortcutBinding> list = mixedShortcuts(300);
    ShortcutBinding odd = list.front();
    odd.name = QStringLiteral("Tab\tand \"quotes\" and 😀");
    odd.folderID = QUuid::createUuid();
    odd.trigger.kind = ShortcutTrigger::Kind::unsupported;
    odd.trigger.unsupportedRawKind = QStringLiteral("gesture");
    odd.action.kind = ShortcutAction::Kind::terminal;
    odd.action.terminalScript = QStringLiteral("echo \"hi\"\n");
    odd.triggerInterpretation = ShortcutTriggerInterpretation::unsupported(QStringLiteral("future"));
    odd.createdAt = -1e9;
    list.append(odd);

    for (const JSONDateForm form : {JSONDateForm::referenceSeconds, JSONDateForm::iso8601}) {
        JSONTextWriter w;
        write(w, list, form);
        // QJsonObject iterates its keys sorted, so equal bytes also require write to emit the keys
        // of a shortcut in that order.
        EXPECT_EQ(w.take(), QJsonDocument(encode(list, form)).toJson(QJsonDocument::Indented));
    }
}
