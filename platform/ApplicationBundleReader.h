#pragma once
// Reads what an application bundle says about itself: its identifier, names and
// executable. Bundles are a macOS notion; other desktops map their own
// application descriptions onto these facts.

#include <QString>

#include <optional>

namespace tav::platform {

/// The facts of one opened bundle. A name is absent when the bundle does not hold it as a text.
struct ApplicationBundleInfo {
    std::optional<QString> bundleIdentifier;
    /// "CFBundleDisplayName", localised for the running process.
    std::optional<QString> displayName;
    /// "CFBundleName", localised for the running process.
    std::optional<QString> bundleName;
    /// The executable the bundle names, absent when it names none.
    std::optional<QString> executablePath;
    /// Whether the named executable exists and may be run by this process.
    bool executableIsExecutable = false;
    /// The icon: a name of the desktop's icon theme, or the absolute path of an image file; absent
    /// when the bundle names none.
    std::optional<QString> icon;

    bool operator==(const ApplicationBundleInfo&) const = default;
};

class ApplicationBundleReader {
public:
    virtual ~ApplicationBundleReader() = default;
    /// The bundle at `path`, or absent when none opens there. Never throws.
    virtual std::optional<ApplicationBundleInfo> openBundle(const QString& path) const = 0;
    /// Whether the canonical path `resolvedPath` is where an application lives on this desktop (an
    /// application's bundle folder, or its desktop entry), before its bundle is opened.
    virtual bool isApplicationLocation(const QString& resolvedPath) const = 0;
};

} // namespace tav::platform
