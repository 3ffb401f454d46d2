#pragma once
// Turns an application bundle chosen by the user into the application reference a
// scope holds. The two-text form is ShortcutApplication::make in ShortcutBinding.h.

#include "TAV/model/ShortcutBinding.h"

#include "platform/ApplicationBundleReader.h"

#include <optional>

namespace tav {

/// The name to show for the bundle at `bundlePath`: its display name, else its bundle
/// name, else the folder name without its extension; trimmed, absent when empty.
std::optional<QString> displayNameForBundle(
    const QString& bundlePath, const platform::ApplicationBundleReader& reader);

/// The reference to the ".app" bundle at `applicationPath` (symbolic links resolved), or
/// absent unless it is a directory holding a bundle with an identifier and a runnable executable.
std::optional<ShortcutApplication> shortcutApplicationForBundle(
    const QString& applicationPath, const platform::ApplicationBundleReader& reader);

} // namespace tav
