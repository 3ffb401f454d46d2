/*
 * Tries the window host on real Qt widgets: which of them windows() lists, and what bringToFront()
 * and orderOut() do to a minimised window.
 */
#include "TAV/shell/TAVApplicationWindowHost.h"

#include <QMenu>
#include <gtest/gtest.h>

using namespace tav;

TEST(TAVApplicationWindowHost, ListsOpenWindowsButNotMenusOrClosedWindows)
{
    TAVApplicationWindowHost host;
    QWidget window;
    QWidget dialog(nullptr, Qt::Dialog);
    QMenu menu;
    QWidget hidden;
    EXPECT_TRUE(host.windows().contains(&window));
    EXPECT_TRUE(host.windows().contains(&dialog));
    // Taken off screen is still open.
    EXPECT_TRUE(host.windows().contains(&hidden));
    EXPECT_FALSE(host.windows().contains(&menu));

    host.noteClosed(&window);
    EXPECT_FALSE(host.windows().contains(&window));
    host.noteOpened(&window);
    EXPECT_TRUE(host.windows().contains(&window));
    {
        QWidget gone;
        host.noteClosed(&gone);
    }
    // The three are window, opened again above, dialog and hidden. The menu is left out, and gone
    // was destroyed with its scope, so it adds nothing.
    EXPECT_EQ(host.windows().size(), 3);
}

TEST(TAVApplicationWindowHost, BringsAMinimisedWindowBackAndOrdersOut)
{
    TAVApplicationWindowHost host;
    QWidget window;
    window.showMinimized();
    host.bringToFront(&window);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    host.orderOut(&window);
    EXPECT_FALSE(window.isVisible());
}
