#pragma once
// An in-memory table of bundle paths and their facts, set by tests; read from any
// thread (the windows' metadata cache reads it on a queue of its own).

#include "platform/ApplicationBundleReader.h"

#include <QHash>

#include <mutex>

namespace tav::platform {

class SimApplicationBundleReader : public ApplicationBundleReader {
public:
    /// Paths are compared in their cleaned form, so "/A/B.app/" and "/A/B.app" are one bundle.
    void setBundle(const QString& path, const ApplicationBundleInfo& info);
    void removeBundle(const QString& path);

    std::optional<ApplicationBundleInfo> openBundle(const QString& path) const override;
    /// A folder whose name ends in ".app" (in any case), as on the desktop the data was made for.
    bool isApplicationLocation(const QString& resolvedPath) const override;

private:
    mutable std::mutex m_mutex;
    QHash<QString, ApplicationBundleInfo> m_bundles;
};

} // namespace tav::platform
