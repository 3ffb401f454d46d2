#pragma once
// This build's information dictionary: the keys a version text is read from,
// filled from the project's version and, when the build defines one, its number.

#include <QVariantMap>

namespace tav {

/// "CFBundleShortVersionString" is the project's version; "CFBundleVersion" is present only
/// when the build was configured with a build number.
QVariantMap applicationInformation();

} // namespace tav
