#pragma once
// Small builders for shortcut records used across the tests.

#include "TAV/model/ShortcutBinding.h"
#include "TAV/model/ShortcutFolder.h"

#include <QStringList>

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

/// The names of the shortcuts, in order.
inline QStringList names(const QList<ShortcutBinding>& bindings)
{
    QStringList out;
    for (const ShortcutBinding& b : bindings)
        out.append(b.name);
    return out;
}

/// `count` folders "Folder 0", "Folder 1", ... with fresh ids, sortOrder equal to the position.
inline QList<ShortcutFolder> numberedFolders(int count)
{
    QList<ShortcutFolder> list;
    for (int i = 0; i < count; ++i)
        list.append({QUuid::createUuid(), QStringLiteral("Folder %1").arg(i), i, 100.0 + i, false});
    return list;
}

struct LabelledFolders {
    const char* label;
    QList<ShortcutFolder> folders;
};

/// Folder lists that each break one rule of a stored list: a name, the order or an id.
inline QList<LabelledFolders> brokenFolderLists()
{
    QList<LabelledFolders> cases = {
        {"second folder at 0", numberedFolders(2)},
        {"gap in sortOrder", numberedFolders(2)},
        {"first folder at 1", numberedFolders(1)},
        {"repeated id", numberedFolders(3)},
        {"whitespace-only name", numberedFolders(2)},
        {"empty name", numberedFolders(1)},
        {"81-character name", numberedFolders(1)},
    };
    cases[0].folders[1].sortOrder = 0;
    cases[1].folders[1].sortOrder = 2;
    cases[2].folders[0].sortOrder = 1;
    cases[3].folders[2].id = cases[3].folders[0].id;
    cases[4].folders[1].name = " \t\n";
    cases[5].folders[0].name.clear();
    cases[6].folders[0].name = QString(81, 'x');
    return cases;
}

} // namespace tav::test
