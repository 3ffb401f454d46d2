/*
 * Draws candidates from one seeded generator and keeps those that are eligible and that the
 * conflict walk does not reject, until the list is full. The candidates share the generator, so
 * one draw more or fewer for a shortcut changes the shortcuts after it.
 */
#pragma once
// A deterministic list of enabled, eligible, mutually conflict-free shortcuts of
// every trigger kind, for benchmarks and property tests.

#include "support/ShortcutFixtures.h"

#include <QRandomGenerator>
#include <QSet>

#include "TAV/model/ShortcutConflictKey.h"

namespace tav::test {

// Makes one candidate without checking it: eligibility and conflicts are left to mixedShortcuts().
inline ShortcutBinding randomShortcut(QRandomGenerator& rng, int index)
{
    using M = ShortcutModifiers;
    const M modifierChoices[] = {M::command, M::command | M::shift, M::control | M::option, M::option,
                                 M::command | M::option, M::control};
    const M modifiers = modifierChoices[rng.bounded(6)];
    ShortcutTrigger trigger;
    ShortcutAction action = ShortcutAction::keyboard(rng.bounded(0, 50), M::command);
    // Values 3 to 9 fall to the default, so about seven in ten candidates are keyboard shortcuts.
    switch (rng.bounded(10)) {
    case 0:
        trigger = ShortcutTrigger::modifiersOnly(modifiers);
        break;
    case 1:
        trigger = ShortcutTrigger::mouse(rng.bounded(2, 8), modifiers);
        break;
    case 2:
        trigger = ShortcutTrigger::scroll(ShortcutTrigger::ScrollDirection(rng.bounded(4)), modifiers,
                                          rng.bounded(2) ? std::optional<qint64>(rng.bounded(0, 50)) : std::nullopt);
        action = ShortcutAction::simple(rng.bounded(2) ? ShortcutAction::Kind::increaseVolume
                                                       : ShortcutAction::Kind::horizontalScrollLeft);
        break;
    default: {
        QList<qint64> keys;
        const int count = 1 + rng.bounded(3);
        for (int k = 0; k < count; ++k)
            keys.append(rng.bounded(0, 50));
        trigger = ShortcutTrigger::keyboard(keys, modifiers);
        break;
    }
    }
    ShortcutBinding b = makeBinding(trigger, action, QStringLiteral("Shortcut number %1 with a longer name").arg(index));
    if (rng.bounded(3) == 0)
        b.applicationScope = appsScope(1 + rng.bounded(64));
    if (b.supportsHoldActivation() && rng.bounded(4) == 0) {
        b.activationMode = ShortcutActivationMode::holdToTrigger;
        // Steps of 0.25 from 0.5 to 3.0: a draw of 10 gives 0.5 + 2.5.
        b.holdDuration = 0.5 + 0.25 * rng.bounded(11);
    }
    return b;
}

/// `count` shortcuts; candidates that would conflict with an earlier one are skipped.
inline QList<ShortcutBinding> mixedShortcuts(int count, quint32 seed = 2026)
{
    QRandomGenerator rng(seed);
    QList<ShortcutBinding> list;
    ShortcutConflictWalk walk;
    // i counts candidates, not kept shortcuts, so the numbers in the names can skip: if candidate
    // 3 is rejected, 4 follows 2.
    for (int i = 0; list.size() < count; ++i) {
        ShortcutBinding b = randomShortcut(rng, i);
        // The list size is the index b gets if it is kept; an ineligible candidate never reaches
        // the walk.
        if (!b.isRuntimeEligible() || walk.visit(b, list.size()))
            continue;
        list.append(b);
    }
    return list;
}

} // namespace tav::test
