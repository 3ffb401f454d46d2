/*
 * Chooses the status line to show: a persistent status of any kind, even ready, replaces the
 * caller's own line, and only a persistent warning is dismissable.
 */
#include "TAV/controller/TAVStatus.h"

namespace tav {

StatusLine statusLineShown(const std::optional<StatusLine>& persistent, const StatusLine& own)
{
    return persistent ? *persistent : own;
}

StatusLine listeningStatusLine(bool hasShortcuts)
{
    return {StatusKind::ready, hasShortcuts ? StatusText::listening() : StatusText::addFirstShortcut()};
}

bool isDismissable(const std::optional<StatusLine>& persistent)
{
    return persistent && persistent->kind == StatusKind::warning;
}

} // namespace tav
