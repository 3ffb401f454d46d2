#pragma once
// One reading of the two privacy permissions TAV needs, and the sentence that
// tells the user which of them is missing.

#include "platform/DesktopVocabulary.h"

#include <QList>
#include <QString>

namespace tav {

/// The two permissions, in the order in which they are listed and named.
enum class TAVPermissionKind { inputMonitoring, shortcutOutput };

/// Both kinds, in declared order.
const QList<TAVPermissionKind>& allPermissionKinds();
/// "inputMonitoring" or "shortcutOutput".
QString rawValue(TAVPermissionKind kind);
/// "Input Monitoring" (in the desktop's words) or "Shortcut Output".
QString displayName(TAVPermissionKind kind, const platform::DesktopVocabulary& words);

struct TAVPermissionSnapshot {
    /// Input may be observed (Input Monitoring).
    bool listenEventAccess = false;
    /// Events may be posted (Shortcut Output).
    bool postEventAccess = false;

    bool bothGranted() const { return listenEventAccess && postEventAccess; }
    /// The missing permissions, Input Monitoring first.
    QList<TAVPermissionKind> missingKinds() const;
    /// What the user still has to allow. Meant for a reading with at least one permission missing.
    QString summaryText(const platform::DesktopVocabulary& words) const;
    /// Why input monitoring is not running when it could not be started: with both permissions
    /// granted, that the system refused it anyway; otherwise the summary.
    QString monitoringFailureText(const platform::DesktopVocabulary& words) const;

    bool operator==(const TAVPermissionSnapshot&) const = default;
};

} // namespace tav
