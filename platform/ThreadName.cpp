#include "platform/ThreadName.h"

#include <pthread.h>

namespace tav::platform {

void setCurrentThreadName(const QString& name)
{
    // pthread_setname_np refuses more than 15 bytes; cut at a character boundary.
    QByteArray bytes;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype length = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QByteArray next = name.mid(i, length).toUtf8();
        if (bytes.size() + next.size() > 15)
            break;
        bytes += next;
        i += length;
    }
    pthread_setname_np(pthread_self(), bytes.constData());
}

QString currentThreadName()
{
    char buffer[16] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0)
        return {};
    return QString::fromUtf8(buffer);
}

} // namespace tav::platform
