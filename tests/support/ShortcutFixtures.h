#pragma once
// Small builders for shortcut records used across the tests.

#include "TAV/ShortcutBinding.h"

namespace tav::test {

/// An enabled, all-applications, normal-press shortcut with a fresh id.
inline ShortcutBinding makeBinding(const ShortcutTrigger& trigger, const ShortcutAction& action,
                                   const QString& name = QStringLiteral("Shortcut"))
{
    ShortcutBinding b;
    b.id = QUuid::createUuid();
    b.name = name;
    b.trigger = trigger;
    b.action = action;
    b.holdDuration = 1.0;
    b.createdAt = 788918400.0; // 2026-01-01
    return b;
}

/// Command+A sending Command+B.
inline ShortcutBinding makeKeyBinding()
{
    return makeBinding(ShortcutTrigger::keyboard({0}, ShortcutModifiers::command),
                       ShortcutAction::keyboard(11, ShortcutModifiers::command));
}

/// A scope of `count` distinct applications com.example.app0, com.example.app1, ...
inline ShortcutApplicationScope appsScope(int count)
{
    QList<ShortcutApplication> apps;
    for (int i = 0; i < count; ++i)
        apps.append({QStringLiteral("com.example.app%1").arg(i), QStringLiteral("App %1").arg(i)});
    return ShortcutApplicationScope::specific(apps);
}

inline ShortcutApplicationScope appScope(const QString& bundleIdentifier)
{
    return ShortcutApplicationScope::specific({{bundleIdentifier, bundleIdentifier}});
}

} // namespace tav::test
