#pragma once
// The virtual desktop's applications: which ones run and which is frontmost,
// what each one received, where applications are installed, and what was
// opened. Notices reach observers on the main queue, so a test sees them
// when it settles.

#include "platform/InputEvent.h"
#include "platform/Workspace.h"

#include <QList>
#include <QMap>

#include <mutex>

namespace tav::sim {

class ManualScheduler;

/// One event as an application received it.
struct DeliveredEvent {
    platform::InputEvent event;
    /// Virtual uptime in nanoseconds when it arrived.
    quint64 deliveredAt = 0;
    /// Posted straight to this process, past every tap.
    bool postedToProcess = false;

    bool operator==(const DeliveredEvent&) const = default;
};

struct OpenedApplication {
    QString location;
    platform::OpenConfiguration configuration;

    bool operator==(const OpenedApplication&) const = default;
};

class VirtualWorkspace final : public platform::Workspace {
public:
    /// Process identifiers of launched applications count up from here.
    static constexpr qint32 firstProcessIdentifier = 100;

    explicit VirtualWorkspace(ManualScheduler& scheduler);
    ~VirtualWorkspace() override;

    std::optional<platform::RunningApplication> frontmostApplication() const override;
    platform::ObserverId observeActivations(ActivationHandler handler) override;
    platform::ObserverId observeNotices(NoticeHandler handler) override;
    void removeObserver(platform::ObserverId id) override;
    std::optional<QString> applicationLocation(const QString& bundleIdentifier) const override;
    void openApplication(const QString& location, const platform::OpenConfiguration& configuration,
        std::function<void(bool opened)> completion) override;
    bool openUrl(const QUrl& url) override;

    /// Starts an application (not frontmost yet); an empty bundle identifier makes one without.
    qint32 launch(const QString& bundleIdentifier);
    /// Makes a running application frontmost at once; observers hear of it on the main queue, unless
    /// `notify` is false (then notifyActivation() tells them later).
    void activate(qint32 processIdentifier, bool notify = true);
    void notifyActivation(qint32 processIdentifier);
    /// No application is frontmost.
    void clearFrontmost();
    /// The application ends; when it was frontmost it stays so, reported as terminated.
    void terminate(qint32 processIdentifier);
    bool isRunning(qint32 processIdentifier) const;
    void postNotice(platform::WorkspaceNotice notice);

    void setApplicationLocation(const QString& bundleIdentifier, const QString& location);
    /// Whether openApplication() succeeds; it does until told otherwise.
    void setOpensApplications(bool opens);
    QList<OpenedApplication> openedApplications() const;
    /// Whether openUrl() succeeds; it does until told otherwise.
    void setOpensUrls(bool opens);
    QList<QUrl> openedUrls() const;

    /// Records an event as received by the process (0: none was frontmost). Called by the input side.
    void deliver(qint32 processIdentifier, const DeliveredEvent& event);
    /// What the process received, oldest first (0: the events that found no frontmost application).
    QList<DeliveredEvent> deliveredEvents(qint32 processIdentifier) const;
    /// Keys (modifier keys included) the process saw go down and not yet up, in press order.
    QList<qint64> heldKeys(qint32 processIdentifier) const;
    /// Mouse buttons the process saw go down and not yet up.
    QList<qint64> heldMouseButtons(qint32 processIdentifier) const;
    void clearDeliveredEvents();

private:
    struct Application {
        platform::RunningApplication identity;
        QList<DeliveredEvent> events;
        QList<qint64> heldKeys;
        QList<qint64> heldMouseButtons;
    };

    std::optional<platform::RunningApplication> identityLocked(qint32 processIdentifier) const;
    template <typename Handler, typename Call>
    void callEach(const QMap<platform::ObserverId, std::shared_ptr<Handler>>& observers, const Call& call);
    qint32 launchLocked(const QString& bundleIdentifier);

    ManualScheduler& m_scheduler;
    mutable std::mutex m_mutex;
    QMap<qint32, Application> m_applications;
    QList<DeliveredEvent> m_unrouted;
    qint32 m_nextProcessIdentifier = firstProcessIdentifier;
    std::optional<qint32> m_frontmost;
    platform::ObserverId m_nextObserver = 1;
    QMap<platform::ObserverId, std::shared_ptr<ActivationHandler>> m_activationObservers;
    QMap<platform::ObserverId, std::shared_ptr<NoticeHandler>> m_noticeObservers;
    QMap<QString, QString> m_locations; // lower-cased bundle identifier → location
    bool m_opensApplications = true;
    QList<OpenedApplication> m_openedApplications;
    bool m_opensUrls = true;
    QList<QUrl> m_openedUrls;
};

} // namespace tav::sim
