/*
 * Turns one reading of the two permissions into the list of missing ones and the sentences shown
 * to the user. missingKinds() fixes the order, displayName() supplies the names, and summaryText()
 * joins them. monitoringFailureText() falls back on that summary unless both permissions are
 * granted.
 */
#include "TAV/model/TAVPermissionSnapshot.h"

#include <QStringList>

namespace tav {

const QList<TAVPermissionKind>& allPermissionKinds()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const QList<TAVPermissionKind> kinds{
        TAVPermissionKind::inputMonitoring, TAVPermissionKind::shortcutOutput};
    return kinds;
}

QString rawValue(TAVPermissionKind kind)
{
    // These texts do not depend on the desktop's vocabulary, unlike those of displayName().
    switch (kind) {
    case TAVPermissionKind::inputMonitoring:
        return QStringLiteral("inputMonitoring");
    case TAVPermissionKind::shortcutOutput:
        return QStringLiteral("shortcutOutput");
    }
    return {};
}

QString displayName(TAVPermissionKind kind, const platform::DesktopVocabulary& words)
{
    switch (kind) {
    case TAVPermissionKind::inputMonitoring:
        return words.inputMonitoring;
    case TAVPermissionKind::shortcutOutput:
        return QStringLiteral("Shortcut Output");
    }
    return {};
}

QList<TAVPermissionKind> TAVPermissionSnapshot::missingKinds() const
{
    QList<TAVPermissionKind> missing;
    if (!listenEventAccess)
        missing.append(TAVPermissionKind::inputMonitoring);
    if (!postEventAccess)
        missing.append(TAVPermissionKind::shortcutOutput);
    return missing;
}

QString TAVPermissionSnapshot::summaryText(const platform::DesktopVocabulary& words) const
{
    // With both missing, the sentence also explains what each permission is for.
    if (!listenEventAccess && !postEventAccess)
        return QStringLiteral("Allow ") + words.inputMonitoring
            + QStringLiteral(" so TAV can detect your triggers, and Shortcut Output so it "
                             "can send only the actions you configure.");
    // Only one permission can be missing here, so the list is a single name.
    QStringList names;
    // With just postEventAccess false, the text begins "TAV still needs Shortcut Output". With
    // both granted the list would be empty, so callers test that first, as monitoringFailureText()
    // does.
    for (TAVPermissionKind kind : missingKinds())
        names.append(displayName(kind, words));
    return QStringLiteral("TAV still needs ") + names.join(QStringLiteral(" and "))
        + QStringLiteral(". Enable the missing access ") + words.inSettings
        + QStringLiteral(", then return to TAV.");
}

QString TAVPermissionSnapshot::monitoringFailureText(const platform::DesktopVocabulary& words) const
{
    if (!bothGranted())
        return summaryText(words);
    return words.system
        + QStringLiteral(
            " reports both permissions are enabled, but TAV could not begin monitoring input. Quit "
            "and reopen TAV, then review ")
        + words.accessEntries + QStringLiteral(" if the problem continues.");
}

} // namespace tav
