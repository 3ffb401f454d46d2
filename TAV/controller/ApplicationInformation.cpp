/*
 * Builds the map from compile-time strings and leaves the build number out when it is empty, so
 * readers see a missing key.
 */
#include "TAV/controller/ApplicationInformation.h"

namespace tav {

QVariantMap applicationInformation()
{
    QVariantMap information;
    information.insert(QStringLiteral("CFBundleShortVersionString"), QStringLiteral(TAV_VERSION));
    const QString build = QStringLiteral(TAV_BUILD_NUMBER);
    if (!build.isEmpty())
        information.insert(QStringLiteral("CFBundleVersion"), build);
    return information;
}

} // namespace tav
