/*
 * Checks the tray menu on the lifecycle harness: its two actions, what Open TAV sets off in the
 * coordinator, and when a tray item counts as crushed. The action takes effect in two stages, the
 * presence at once and the window and refresh after settle(), so the checks before and after
 * settle() must keep their order.
 */
#include "TAV/shell/TAVMenuBarMenu.h"

#include "support/QtPrinters.h"
#include "support/WindowLifecycleFixtures.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

using namespace tav;
using namespace tav::testing;

TEST(TAVMenuBarMenu, HoldsOpenAndQuitInThatOrder)
{
    WindowLifecycleHarness h;
    TAVMenuBarMenu menu(h.coordinator);
    QStringList titles;
    for (const QAction* action : menu.menu()->actions()) {
        titles << action->text();
        EXPECT_TRUE(action->isEnabled());
    }
    EXPECT_EQ(titles, QStringList({"Open TAV", "Quit TAV"}));
    EXPECT_EQ(menu.menu()->actions().value(0), menu.openAction());
    EXPECT_EQ(menu.menu()->actions().value(1), menu.quitAction());
    EXPECT_EQ(TAVMenuBarMenu::title(), QStringLiteral("TAV"));

    // The symbol is bundled and draws.
    EXPECT_FALSE(TAVMenuBarMenu::symbolIcon().pixmap(22, 22).isNull());
    EXPECT_TRUE(TAVMenuBarMenu::opensMenuOn(QSystemTrayIcon::Trigger));
    EXPECT_FALSE(TAVMenuBarMenu::opensMenuOn(QSystemTrayIcon::Context));

    // Without a tray there is no item; the menu still works.
    EXPECT_FALSE(menu.installTrayIcon(false));
    EXPECT_EQ(menu.trayIcon(), nullptr);
}

TEST(TAVMenuBarMenu, OpenTavEndsASilentLaunchAndRefreshesOnceTheWindowIsUp)
{
    WindowLifecycleHarness h({true, true});
    h.opening = Opening::makesAtOnce;
    TAVMenuBarMenu menu(h.coordinator);
    h.launch();
    h.settle();
    // The login launch with a tray opened nothing, so whatever follows comes from the action.
    ASSERT_EQ(h.opens, 0);

    menu.openAction()->trigger();
    EXPECT_FALSE(h.coordinator.shouldSuppressInitialWindow());
    EXPECT_TRUE(h.coordinator.userRequestedWindow());
    EXPECT_TRUE(h.presence.isRegular());
    EXPECT_TRUE(h.controller->forces.isEmpty());

    h.settle();
    EXPECT_TRUE(h.opened()->isVisible());
    EXPECT_EQ(h.controller->forces, QList<bool>{false});
}

TEST(TAVMenuBarMenu, AnItemATrayLeavesOnlyAFewPixelsWideIsDockedAgain)
{
    // The width decides: 7 is crushed and 8 is not, with heights from 22 to 26 making no
    // difference. The invalid size of -1 by -1 does not count, although -1 is below 8.
    const struct {
        QSize size;
        bool crushed;
    } cases[] = {
        {{1, 24}, true}, {{1, 26}, true}, {{7, 22}, true}, {{8, 22}, false}, {{22, 24}, false},
        {{22, 22}, false}, {{48, 48}, false}, {{-1, -1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tav::TAVMenuBarMenu::isCrushed(c.size), c.crushed) << c.size.width() << "x" << c.size.height();
}
