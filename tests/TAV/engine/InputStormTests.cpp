// A seeded storm of keys, modifiers, mouse buttons and scrolling over a mixed
// shortcut list: whatever the engine swallowed, replayed or sent, nothing may
// stay pressed in the application once the hands are off the hardware.

#include "TAV/engine/GlobalShortcutEngine.h"

#include "platform/sim/InputScript.h"
#include "platform/sim/VirtualDesktop.h"

#include "support/EngineOnDesktop.h"
#include "fixtures/MixedShortcuts.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QRandomGenerator>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tav;
using tav::sim::VirtualDesktop;
using ::testing::IsEmpty;

namespace {

QList<ShortcutBinding> stormShortcuts(quint32 seed)
{
    QList<ShortcutBinding> list = test::mixedShortcuts(300, seed);
    ShortcutBinding hyper
        = test::makeBinding(ShortcutTrigger::keyboard({platform::KeyCodes::section, 40}, {}),
            ShortcutAction::simple(ShortcutAction::Kind::hyperOutput), QStringLiteral("Hyper"));
    hyper.triggerInterpretation = ShortcutTriggerInterpretation::sectionAsHyper();
    list.append(hyper);
    list.append(test::makeBinding(ShortcutTrigger::modifiersOnly(ShortcutModifiers::function),
        ShortcutAction::modifiersOnly(ShortcutModifiers::command | ShortcutModifiers::option),
        QStringLiteral("Fn alone")));
    return list;
}

} // namespace

// 8000 steps make about 23000 hardware events over the three seeds, autorepeats included. Reproduce one seed,
// or a shorter storm, with TAV_STORM_SEED and TAV_STORM_STEPS. TAV_STORM_DELIVERED names a file that receives
// what Finder was delivered, seed by seed, so two builds of the engine can be compared byte for byte.
TEST(InputStorm, NothingStaysPressedAfterARandomStorm)
{
    // Letters the generated shortcuts use, §, and the modifier keys (Command, Shift, Option,
    // Control, Fn, right Command).
    const QList<qint64> keyPool = {0, 1, 2, 3, 11, 12, 13, 31, 40, 49, 10, 55, 56, 58, 59, 63, 54};
    const QList<qint64> buttonPool = {1, 2, 3, 4};
    const int steps = qEnvironmentVariableIsSet("TAV_STORM_STEPS")
        ? qEnvironmentVariableIntValue("TAV_STORM_STEPS")
        : 8000;
    const quint32 onlySeed = quint32(qEnvironmentVariableIntValue("TAV_STORM_SEED"));
    const QString deliveredLog = qEnvironmentVariable("TAV_STORM_DELIVERED");
    const QList<quint32> seeds = onlySeed ? QList<quint32>{onlySeed} : QList<quint32>{11u, 23u, 47u};
    for (const quint32 seed : seeds) {
        SCOPED_TRACE(seed);
        test::EngineOnDesktop onDesktop;
        ASSERT_TRUE(onDesktop.startWith(stormShortcuts(seed)));
        VirtualDesktop& desktop = onDesktop.desktop;

        QRandomGenerator rng(seed);
        for (int step = 0; step < steps; ++step) {
            const int roll = rng.bounded(100);
            if (roll < 45) {
                const qint64 code = keyPool[rng.bounded(keyPool.size())];
                if (desktop.input().heldKeys().contains(code))
                    desktop.input().keyUp(code);
                else
                    desktop.input().keyDown(code);
            } else if (roll < 55) {
                const qint64 button = buttonPool[rng.bounded(buttonPool.size())];
                if (desktop.input().heldMouseButtons().contains(button))
                    desktop.input().mouseUp(button);
                else
                    desktop.input().mouseDown(button);
            } else if (roll < 62) {
                desktop.input().wheel(rng.bounded(-3, 4), rng.bounded(-1, 2));
            } else if (roll < 65) {
                desktop.input().movePointer(QPointF(rng.bounded(800), rng.bounded(600)), 3);
            } else {
                desktop.advance(rng.bounded(1, 400) / 1000.0);
            }
            desktop.settle();
        }

        // Hands off: release everything, then let sequences time out and output finish.
        for (const qint64 code : desktop.input().heldKeys())
            desktop.input().keyUp(code);
        for (const qint64 button : desktop.input().heldMouseButtons())
            desktop.input().mouseUp(button);
        desktop.settle();
        desktop.advance(3.0);
        desktop.settle();

        EXPECT_THAT(desktop.workspace().heldKeys(desktop.finder()), IsEmpty());
        EXPECT_THAT(desktop.workspace().heldMouseButtons(desktop.finder()), IsEmpty());
        EXPECT_THAT(desktop.input().postedModifierKeys(), IsEmpty());
        if (!deliveredLog.isEmpty()) {
            QFile file(deliveredLog);
            ASSERT_TRUE(file.open(QIODevice::Append));
            QString text = QStringLiteral("seed %1, %2 steps\n").arg(seed).arg(steps);
            for (const auto& delivered : desktop.workspace().deliveredEvents(desktop.finder()))
                text += QStringLiteral("%1 %2\n").arg(delivered.deliveredAt).arg(sim::describeEvents({delivered.event}));
            file.write(text.toUtf8());
        }
        onDesktop.engine->shutdown();
    }
}
