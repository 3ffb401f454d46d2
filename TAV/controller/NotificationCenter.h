#pragma once
// The process-wide notice board on the main thread: a poster names a notice and
// attaches its details, and every listener hears it at once. The recorder uses
// it to tell the controller that protected recording failed.

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace tav {

class NotificationCenter : public QObject {
    Q_OBJECT
public:
    /// Posted by the recorder when its own event tap cannot record; user info {"message": text}.
    static constexpr const char* recorderCaptureDidFail = "TAVRecorderCaptureDidFail";
    static constexpr const char* messageKey = "message";

    /// The one center of the process, created on first use.
    static NotificationCenter& defaultCenter();

    /// Tells every listener now, on the calling thread.
    void post(const QString& name, const QVariantMap& userInfo = {});
    /// The recorder's failure report.
    void postRecorderCaptureDidFail(const QString& message);

signals:
    void posted(const QString& name, const QVariantMap& userInfo);
};

} // namespace tav
