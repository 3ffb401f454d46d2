#pragma once
// Edits of JSON objects for the file-reader tests: single keys by hand, and
// seeded random damage to well-formed trees.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QRandomGenerator>

namespace tav::test {

/// `o` with `key` set to `value`.
inline QJsonObject with(QJsonObject o, const char* key, const QJsonValue& value)
{
    o.insert(QLatin1String(key), value);
    return o;
}

/// `o` without `key`.
inline QJsonObject without(QJsonObject o, const char* key)
{
    o.remove(QLatin1String(key));
    return o;
}

class JSONMutator {
public:
    /// `noise` is what a damaged value may become.
    JSONMutator(quint32 seed, QList<QJsonValue> noise)
        : m_rng(seed)
        , m_noise(std::move(noise))
    {
    }

    QRandomGenerator& rng() { return m_rng; }

    /// One edit somewhere in the tree: a value replaced by noise, a key removed, or an array
    /// element repeated at the end. The top level keeps its kind.
    QJsonValue mutate(const QJsonValue& value, int depth = 0)
    {
        if (depth > 0 && m_rng.bounded(4) == 0)
            return noise();
        if (value.isObject()) {
            QJsonObject o = value.toObject();
            if (o.isEmpty())
                return o;
            const QString key = o.keys().at(m_rng.bounded(int(o.size())));
            if (m_rng.bounded(5) == 0)
                o.remove(key);
            else
                o[key] = mutate(o.value(key), depth + 1);
            return o;
        }
        if (value.isArray()) {
            QJsonArray a = value.toArray();
            if (a.isEmpty())
                return a;
            const int i = m_rng.bounded(int(a.size()));
            if (m_rng.bounded(6) == 0)
                a.append(a.at(i));
            else
                a[i] = mutate(a.at(i), depth + 1);
            return a;
        }
        return noise();
    }

    /// `value` after one to `maximumEdits` edits.
    QJsonValue damaged(QJsonValue value, int maximumEdits)
    {
        for (int edits = 1 + m_rng.bounded(maximumEdits); edits > 0; --edits)
            value = mutate(value);
        return value;
    }

    /// The bytes cut at a random length.
    QByteArray truncated(QByteArray bytes)
    {
        bytes.truncate(m_rng.bounded(int(bytes.size()) + 1));
        return bytes;
    }

private:
    QJsonValue noise() { return m_noise.at(m_rng.bounded(int(m_noise.size()))); }

    QRandomGenerator m_rng;
    QList<QJsonValue> m_noise;
};

} // namespace tav::test
