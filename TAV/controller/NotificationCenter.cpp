/*
 * Relays named notices to listeners through one Qt signal, on a single shared object that a
 * function-local static creates on first use.
 */
#include "TAV/controller/NotificationCenter.h"

namespace tav {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo)
{
    emit posted(name, userInfo);
}

void NotificationCenter::postRecorderCaptureDidFail(const QString& message)
{
    post(QString::fromLatin1(recorderCaptureDidFail), {{QString::fromLatin1(messageKey), message}});
}

} // namespace tav
