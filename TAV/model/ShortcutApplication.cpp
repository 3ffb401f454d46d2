#include "TAV/model/ShortcutApplication.h"

#include <QDir>
#include <QFileInfo>

namespace tav {

namespace {

QString lastPathComponent(const QString& path)
{
    const QString cleaned = QDir::cleanPath(path);
    return cleaned.mid(cleaned.lastIndexOf(u'/') + 1);
}

// Index of the dot that starts the extension, or -1. A leading dot names a hidden
// item and starts no extension.
qsizetype extensionDot(const QString& component)
{
    const qsizetype dot = component.lastIndexOf(u'.');
    return dot > 0 ? dot : -1;
}

QString lastPathComponentWithoutExtension(const QString& path)
{
    const QString component = lastPathComponent(path);
    const qsizetype dot = extensionDot(component);
    return dot < 0 ? component : component.left(dot);
}

/// The name of a bundle already read (absent when it could not be).
std::optional<QString> displayNameOf(
    const std::optional<platform::ApplicationBundleInfo>& bundle, const QString& bundlePath)
{
    std::optional<QString> candidate;
    if (bundle)
        candidate = bundle->displayName ? bundle->displayName : bundle->bundleName;
    // A blank display name is still the candidate: it gives no name rather than the bundle name.
    const QString name = candidate.value_or(lastPathComponentWithoutExtension(bundlePath)).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

} // namespace

std::optional<QString> displayNameForBundle(
    const QString& bundlePath, const platform::ApplicationBundleReader& reader)
{
    return displayNameOf(reader.openBundle(bundlePath), bundlePath);
}

std::optional<ShortcutApplication> shortcutApplicationForBundle(
    const QString& applicationPath, const platform::ApplicationBundleReader& reader)
{
    // Empty when nothing exists at the path; otherwise free of links, "." and "..".
    const QString resolved = QFileInfo(applicationPath).canonicalFilePath();
    if (resolved.isEmpty())
        return std::nullopt;
    // What an application location is belongs to the desktop: a bundle folder, a desktop entry.
    if (!reader.isApplicationLocation(resolved))
        return std::nullopt;
    const std::optional<platform::ApplicationBundleInfo> bundle = reader.openBundle(resolved);
    if (!bundle || !bundle->executablePath || !bundle->executableIsExecutable || !bundle->bundleIdentifier)
        return std::nullopt;
    // The bundle just read names it; reading it again would parse the file a second time.
    const std::optional<QString> name = displayNameOf(bundle, resolved);
    if (!name)
        return std::nullopt;
    return ShortcutApplication::make(*bundle->bundleIdentifier, *name);
}

} // namespace tav
