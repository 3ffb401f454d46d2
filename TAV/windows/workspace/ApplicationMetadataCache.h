#pragma once
// Application names, icons and availability by bundle identifier, shared by the
// main window and the editor. A lookup never waits: what is not known yet comes
// back as a placeholder from the stored data while a serial queue resolves it;
// results are committed on the main queue, which announces `changed()`.

#include "TAV/model/ShortcutBinding.h"
#include "platform/ApplicationBundleReader.h"
#include "platform/Workspace.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>

#include <list>
#include <memory>
#include <optional>

namespace tav {

namespace platform {
class Queue;
class Scheduler;
} // namespace platform

/// One application as the windows show it.
struct ApplicationMetadata {
    /// As passed to the lookup that produced the record (a cached record: the form that scheduled it).
    QString bundleIdentifier;
    QString displayName;
    /// Where the application is; absent when not found, and in placeholders.
    std::optional<QString> resolvedLocation;
    /// 34 × 34; null when not found, and in placeholders.
    QImage icon;
    /// False for a placeholder; true once resolution has run, found or not.
    bool resolutionComplete = false;

    bool isAvailable() const { return resolvedLocation.has_value(); }
};

class ApplicationMetadataCache : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype countLimit = 128;
    static constexpr qint64 totalCostLimit = 4'194'304;
    static constexpr qint64 iconCost = 34 * 34 * 4;
    static constexpr int iconSize = 34;
    /// The one application with a fixed place when the workspace knows none.
    static constexpr const char* finderIdentifier = platform::fileManagerBundleIdentifier;
    static constexpr const char* finderLocation = "/System/Library/CoreServices/Finder.app";
    /// An icon file larger than this is not read.
    static constexpr qint64 maximumIconFileSize = 1024 * 1024;

    /// What the resolution queue finds. An icon file is decoded and scaled there already; only a
    /// theme icon, which must be made on the main thread, is left to it by name.
    struct Resolution {
        QString bundleIdentifier;
        QString displayName;
        std::optional<QString> location;
        QString iconName;
        /// `iconSize` × `iconSize` at most; null when the icon is a theme name or unreadable.
        QImage iconImage;
        bool operator==(const Resolution&) const = default;
    };

    /// Everything it is given must outlive it; resolution reads `workspace` and `reader` on a queue
    /// of its own, so both must answer from any thread.
    ApplicationMetadataCache(platform::Scheduler& scheduler, platform::Workspace& workspace,
        const platform::ApplicationBundleReader& reader, QObject* parent = nullptr);
    ~ApplicationMetadataCache() override;

    /// Trimmed, then the one bundle-identifier key.
    static QString key(const QString& bundleIdentifier);

    /// The cached record, or a placeholder while its resolution is queued. Main thread.
    ApplicationMetadata metadata(const QString& bundleIdentifier, const QString& displayName);
    /// "All Apps", the one application's name, or "<n> Apps".
    QString scopeSummary(const ShortcutApplicationScope& scope);
    /// "All Apps" or "<n> Apps"; absent for a scope of exactly one application.
    static std::optional<QString> scopeCountText(const ShortcutApplicationScope& scope);
    /// An application's name as a scope shows it: the stored name until its lookup completes, then
    /// the resolved name, or for an application that is gone the stored name and `unavailableSuffix`.
    QString applicationLabel(const ShortcutApplication& application, const QString& unavailableSuffix);
    /// Forgets every record; queued results are dropped when they arrive.
    void invalidate();

    /// Runs on the resolution queue; touches no state of the cache.
    static Resolution resolve(const platform::Workspace& workspace,
        const platform::ApplicationBundleReader& reader, const QString& bundleIdentifier,
        const QString& displayName);

    qsizetype count() const { return qsizetype(m_order.size()); }
    qint64 totalCost() const { return m_totalCost; }
    qsizetype pendingCount() const { return m_pendingKeys.size(); }
    quint64 generation() const { return m_generation; }

signals:
    void changed();

private:
    struct Entry {
        ApplicationMetadata value;
        qint64 cost = 1;
        std::list<QString>::iterator order;
    };

    void scheduleResolution(const QString& bundleIdentifier, const QString& displayName, const QString& key);
    void commit(const QString& key, quint64 generation, const Resolution& resolution);
    void store(const QString& key, ApplicationMetadata value);

    platform::Scheduler& m_scheduler;
    platform::Workspace& m_workspace;
    const platform::ApplicationBundleReader& m_reader;
    std::shared_ptr<platform::Queue> m_resolutionQueue;
    QHash<QString, Entry> m_cache;
    /// Least recently used first.
    std::list<QString> m_order;
    qint64 m_totalCost = 0;
    QSet<QString> m_pendingKeys;
    quint64 m_generation = 0;
    platform::ObserverId m_noticeObserver = 0;
};

} // namespace tav
