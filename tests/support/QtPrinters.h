#pragma once
// Readable GoogleTest failure messages for Qt strings and URLs.

#include <QString>
#include <QUrl>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QUrl& url, std::ostream* out)
{
    *out << '<' << url.toString().toStdString() << '>';
}
QT_END_NAMESPACE
