/*
 * Answers lookups of application records from a bounded cache and fills it in the background. A
 * miss in metadata returns a placeholder and queues resolve on a serial queue; its result goes
 * through commit to store on the main queue, and changed() tells listeners to look again. m_cache
 * and m_order hold the same keys and change together. m_generation separates results queued before
 * an invalidation from those queued after it, so stale ones are dropped.
 */
#include "TAV/windows/workspace/ApplicationMetadataCache.h"

#include "TAV/model/Identifiers.h"
#include "platform/FileAccess.h"
#include "platform/Scheduler.h"

#include <QFileInfo>
#include <QIcon>
#include <QPointer>

namespace tav {

namespace {

QImage scaledToRows(const QImage& image)
{
    if (image.isNull())
        return {};
    // The aspect ratio is kept, so 68 × 34 becomes 34 × 17, and smaller pictures are enlarged: 16
    // × 16 becomes 34 × 34.
    const QSize size(ApplicationMetadataCache::iconSize, ApplicationMetadataCache::iconSize);
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Theme icons are made here on the main thread, since pixmaps and theme icons may not be made on
// another; an icon file's image comes finished from the resolution queue.
QImage iconImage(const ApplicationMetadataCache::Resolution& resolution)
{
    if (!resolution.iconImage.isNull())
        return resolution.iconImage;
    if (resolution.iconName.isEmpty())
        return {};
    const QSize size(ApplicationMetadataCache::iconSize, ApplicationMetadataCache::iconSize);
    // The pixmap may come in another size than asked, so it is scaled again; an icon the theme
    // lacks yields a null image.
    return scaledToRows(QIcon::fromTheme(resolution.iconName).pixmap(size).toImage());
}

// Icon files are named by desktop entries from outside TAV: regular files only, of bounded size,
// opened without waiting on a FIFO. A small file may still hold a huge picture, so decoding and
// scaling stay on the resolution queue too (QImage may be used on any thread).
QImage iconFileImage(const QString& path)
{
    if (!QFileInfo(path).isAbsolute())
        return {};
    const std::optional<QByteArray> bytes
        = platform::readFile(path, ApplicationMetadataCache::maximumIconFileSize).bytes();
    // Bytes that are no picture decode to a null image, which scaledToRows passes on, so a bad
    // file means no icon and not a failed lookup.
    return bytes ? scaledToRows(QImage::fromData(*bytes)) : QImage();
}

} // namespace

ApplicationMetadataCache::ApplicationMetadataCache(platform::Scheduler& scheduler,
    platform::Workspace& workspace, const platform::ApplicationBundleReader& reader, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_workspace(workspace)
    , m_reader(reader)
    , m_resolutionQueue(scheduler.makeSerialQueue(QStringLiteral("app.tavimo.tav.application-metadata")))
{
    const QPointer<ApplicationMetadataCache> weak(this);
    m_noticeObserver = m_workspace.observeNotices([weak](platform::WorkspaceNotice notice) {
        if (weak && notice == platform::WorkspaceNotice::applicationsDidChange)
            weak->invalidate();
    });
}

ApplicationMetadataCache::~ApplicationMetadataCache()
{
    m_workspace.removeObserver(m_noticeObserver);
}

QString ApplicationMetadataCache::key(const QString& bundleIdentifier)
{
    return bundleIdentifierKey(bundleIdentifier.trimmed());
}

ApplicationMetadata ApplicationMetadataCache::metadata(const QString& bundleIdentifier, const QString& displayName)
{
    const QString k = key(bundleIdentifier);
    const auto it = m_cache.find(k);
    if (it != m_cache.end()) {
        // Splicing moves the node to the most recently used end and leaves it->order valid.
        m_order.splice(m_order.end(), m_order, it->order);
        return it->value;
    }
    scheduleResolution(bundleIdentifier, displayName, k);
    return {bundleIdentifier, displayName, std::nullopt, {}, false};
}

QString ApplicationMetadataCache::scopeSummary(const ShortcutApplicationScope& scope)
{
    if (const std::optional<QString> count = scopeCountText(scope))
        return *count;
    // scopeCountText has answered for all but a single application, so first() has an element.
    return applicationLabel(scope.applications.first(), QStringLiteral(" (Unavailable)"));
}

std::optional<QString> ApplicationMetadataCache::scopeCountText(const ShortcutApplicationScope& scope)
{
    if (scope.isAll())
        return QStringLiteral("All Apps");
    if (scope.applications.size() != 1)
        return QString::number(scope.applications.size()) + QStringLiteral(" Apps");
    return std::nullopt;
}

QString ApplicationMetadataCache::applicationLabel(
    const ShortcutApplication& application, const QString& unavailableSuffix)
{
    const ApplicationMetadata record = metadata(application.bundleIdentifier, application.displayName);
    // Must come before the availability test: a placeholder has no location and would read as
    // unavailable while the lookup still runs.
    if (!record.resolutionComplete)
        return application.displayName;
    if (record.isAvailable())
        return record.displayName;
    return application.displayName + unavailableSuffix;
}

void ApplicationMetadataCache::invalidate()
{
    m_cache.clear();
    m_order.clear();
    m_totalCost = 0;
    // Lets the same keys be queued again at once, though their earlier jobs may still run; the new
    // generation makes commit drop those.
    m_pendingKeys.clear();
    ++m_generation;
    emit changed();
}

void ApplicationMetadataCache::scheduleResolution(
    const QString& bundleIdentifier, const QString& displayName, const QString& k)
{
    // Repeated lookups before the answer share one job, which carries the first caller's spelling
    // and name.
    if (m_pendingKeys.contains(k))
        return;
    m_pendingKeys.insert(k);
    const quint64 generation = m_generation;
    const QPointer<ApplicationMetadataCache> weak(this);
    std::shared_ptr<platform::Queue> mainQueue = m_scheduler.mainQueue();
    // Plain pointers, since the job may run after the cache is gone and must not go through
    // `this`. `weak` is tested only on the main queue.
    const platform::Workspace* workspace = &m_workspace;
    const platform::ApplicationBundleReader* reader = &m_reader;
    m_resolutionQueue->async(
        [weak, mainQueue, workspace, reader, bundleIdentifier, displayName, k, generation] {
            Resolution resolution = resolve(*workspace, *reader, bundleIdentifier, displayName);
            mainQueue->async([weak, k, generation, resolution = std::move(resolution)] {
                if (weak)
                    weak->commit(k, generation, resolution);
            });
        });
}

ApplicationMetadataCache::Resolution ApplicationMetadataCache::resolve(const platform::Workspace& workspace,
    const platform::ApplicationBundleReader& reader, const QString& bundleIdentifier, const QString& displayName)
{
    Resolution unavailable{bundleIdentifier, displayName, std::nullopt, {}, {}};
    // The record is shared by every spelling of the key, so the lookup uses the trimmed form too.
    const QString identifier = bundleIdentifier.trimmed();
    std::optional<QString> location = workspace.applicationLocation(identifier);
    std::optional<platform::ApplicationBundleInfo> bundle;
    if (!location && identifier.compare(QLatin1String(finderIdentifier), Qt::CaseInsensitive) == 0) {
        // The fixed place counts only when something is there.
        bundle = reader.openBundle(QString::fromLatin1(finderLocation));
        if (bundle)
            location = QString::fromLatin1(finderLocation);
    } else if (location) {
        bundle = reader.openBundle(*location);
    }
    // Another application may sit at the location, so the bundle must itself state the identifier
    // asked for, ignoring case; one without an identifier counts as not found.
    if (!location || !bundle || !bundle->bundleIdentifier
        || bundle->bundleIdentifier->compare(identifier, Qt::CaseInsensitive) != 0)
        return unavailable;

    QString name;
    if (bundle->displayName)
        name = *bundle->displayName;
    else if (bundle->bundleName)
        name = *bundle->bundleName;
    else
        name = QFileInfo(*location).completeBaseName();
    // A name of blanks only gives way to the caller's. A file name loses just its last suffix:
    // Foo.Bar.app gives Foo.Bar.
    name = name.trimmed();
    if (name.isEmpty())
        name = displayName;

    Resolution found{bundleIdentifier, name, location, {}, {}};
    if (bundle->icon && !bundle->icon->isEmpty()) {
        if (QFileInfo(*bundle->icon).isAbsolute())
            found.iconImage = iconFileImage(*bundle->icon);
        else
            found.iconName = *bundle->icon;
    }
    return found;
}

void ApplicationMetadataCache::commit(const QString& k, quint64 generation, const Resolution& resolution)
{
    // An invalidation since scheduling has emptied the pending set already.
    if (generation != m_generation)
        return;
    m_pendingKeys.remove(k);
    // A failed lookup is stored too, with a null icon, so it is not repeated until the record is
    // evicted or invalidated.
    store(k,
        {resolution.bundleIdentifier, resolution.displayName, resolution.location,
            resolution.location ? iconImage(resolution) : QImage(), true});
    emit changed();
}

void ApplicationMetadataCache::store(const QString& k, ApplicationMetadata value)
{
    if (const auto old = m_cache.find(k); old != m_cache.end()) {
        m_totalCost -= old->cost;
        m_order.erase(old->order);
        m_cache.erase(old);
    }
    // An icon counts as 34 * 34 * 4 = 4624. 128 of them come to 591872, far below totalCostLimit,
    // so with these constants the count limit evicts first.
    const qint64 cost = value.icon.isNull() ? 1 : iconCost;
    // Pushed before the insertion, so that std::prev(m_order.end()) is this key's own node.
    m_order.push_back(k);
    m_cache.insert(k, {std::move(value), cost, std::prev(m_order.end())});
    m_totalCost += cost;
    while (!m_order.empty() && (qsizetype(m_order.size()) > countLimit || m_totalCost > totalCostLimit)) {
        // The front is the least recently used key; the new record, at the back, would go last.
        const auto evicted = m_cache.find(m_order.front());
        m_totalCost -= evicted->cost;
        m_cache.erase(evicted);
        m_order.pop_front();
    }
}

} // namespace tav
