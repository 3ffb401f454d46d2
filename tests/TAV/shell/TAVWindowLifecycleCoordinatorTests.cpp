/*
 * Drives the window lifecycle coordinator through launches, open requests and closes, with a
 * harness that records what it asks of the window host, the presence and the controller. Much of
 * the work comes in two halves: a call changes state at once and queues the rest, which runs when
 * settle() drains the queue. Checks before settle() pin the first half and those after it the
 * second, so moving one across that line changes what it proves.
 */
#include "TAV/shell/TAVWindowLifecycleCoordinator.h"

#include "support/QtPrinters.h"
#include "support/WindowLifecycleFixtures.h"

#include <gtest/gtest.h>

using namespace tav;
using namespace tav::testing;

namespace {

const QString mainIdentifier = QString::fromLatin1(TAVWindowLifecycleCoordinator::mainWindowIdentifier);
const QString mainTitle = QString::fromLatin1(TAVWindowLifecycleCoordinator::mainWindowTitle);

} // namespace

TEST(WindowLifecycle, LaunchShowsTheWindowUnlessItIsASilentLoginLaunch)
{
    struct Case {
        const char* name;
        bool loginItem;
        bool tray;
        bool shown;
    };
    const Case cases[] = {
        {"user launch", false, true, true},
        {"user launch without a tray", false, false, true},
        {"login-item launch", true, true, false},
        // Nothing but the window would reach TAV then.
        {"login-item launch without a tray", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The harness flags are what separate the rows: launch() gets false each time, yet the
        // login-item row with a tray stays silent.
        WindowLifecycleHarness h({c.loginItem, c.tray});
        h.launch(false);
        h.settle();
        EXPECT_EQ(h.opens, c.shown ? 1 : 0);
        EXPECT_EQ(h.coordinator.shouldSuppressInitialWindow(), !c.shown);
        EXPECT_EQ(h.coordinator.wantsMainWindowVisible(), c.shown);
        EXPECT_FALSE(h.coordinator.isOpenRequestInFlight());
        EXPECT_EQ(
            h.presence.changes, c.shown ? QStringList({"accessory", "regular"}) : QStringList({"accessory"}));
        if (c.shown) {
            EXPECT_TRUE(h.opened()->isVisible());
            EXPECT_EQ(h.coordinator.mainWindow(), h.opened());
        }
        // Asked once with the launch kind unknown, once when it is known.
        if (c.tray) {
            EXPECT_EQ(h.loginTests, (QList<std::optional<bool>>{std::nullopt, false}));
        }
    }
}

TEST(WindowLifecycle, SilentLaunchOrdersOutEveryNormalWindowAndEveryAdoptedOne)
{
    WindowLifecycleHarness h({true, true});
    QWidget* early = h.addWindow("early", mainTitle);
    // A dialog is no normal window, so silencing the launch leaves it on screen.
    QWidget* panel = h.addWindow("panel", {}, Qt::Dialog);
    early->show();
    panel->show();
    h.launch();
    EXPECT_FALSE(early->isVisible());
    EXPECT_TRUE(panel->isVisible());

    // A main window the application makes anyway is taken off screen as soon as it reports itself.
    QWidget* late = h.addWindow("late", {}, Qt::Window, mainIdentifier);
    late->show();
    h.adopt(late);
    EXPECT_FALSE(late->isVisible());
    EXPECT_EQ(h.coordinator.mainWindow(), late);
    EXPECT_EQ(h.presence.activationPolicy(), ActivationPolicy::accessory);
    // The window was made with an empty title, so adoption supplies both the title and the minimum
    // size.
    EXPECT_EQ(late->minimumSize(), QSize(820, 725));
    EXPECT_EQ(late->windowTitle(), mainTitle);
}

TEST(WindowLifecycle, UserRequestDuringLoginLaunchShowsTheWindowAtTheEnd)
{
    WindowLifecycleHarness h({true, true});
    h.opening = Opening::makesAtOnce;
    // The launch is run by hand so that the reopen lands between its two steps. Finishing must
    // then show the window, although a login launch with a tray would otherwise end silently.
    h.coordinator.prepareForLaunch();
    h.coordinator.reopen();
    h.coordinator.finishLaunching(false);
    h.settle();
    EXPECT_EQ(h.opens, 1);
    EXPECT_TRUE(h.opened()->isVisible());
    EXPECT_TRUE(h.presence.isRegular());
    EXPECT_TRUE(h.coordinator.userRequestedWindow());
    // Adopting the window afterwards keeps it on screen.
    h.adopt(h.opened());
    EXPECT_TRUE(h.opened()->isVisible());
}

TEST(WindowLifecycle, OpenRequestCompletesOneTurnLaterAndThenRefreshesTheRuntime)
{
    WindowLifecycleHarness h({true, true});
    h.opening = Opening::makesAtOnce;
    h.launch();
    h.coordinator.showMainWindow(true, true);
    EXPECT_FALSE(h.coordinator.shouldSuppressInitialWindow());
    EXPECT_TRUE(h.coordinator.isOpenRequestInFlight());
    EXPECT_TRUE(h.presence.isRegular());
    // The window already exists but stays hidden until the queued step runs; the refresh waits for
    // the same step.
    EXPECT_FALSE(h.opened()->isVisible());
    EXPECT_TRUE(h.controller->forces.isEmpty());

    h.settle();
    EXPECT_FALSE(h.coordinator.isOpenRequestInFlight());
    EXPECT_TRUE(h.opened()->isVisible());
    EXPECT_EQ(h.controller->forces, QList<bool>{false});
    EXPECT_FALSE(h.coordinator.pendingPermissionRefresh());
}

TEST(WindowLifecycle, AWindowSlowerThanItsRequestIsShownWhenItAppears)
{
    WindowLifecycleHarness h;
    h.opening = Opening::makesLater;
    h.launch();
    // A second request while one is on its way opens nothing more.
    h.coordinator.showMainWindow(true, true);
    // That one opening comes from the launch itself.
    EXPECT_EQ(h.opens, 1);
    EXPECT_TRUE(h.coordinator.isOpenRequestInFlight());

    h.settle();
    // The request is over after its turn even without a window, but the refresh it carried is held
    // back until there is one to show.
    EXPECT_FALSE(h.coordinator.isOpenRequestInFlight());
    EXPECT_TRUE(h.controller->forces.isEmpty());

    h.appear();
    EXPECT_TRUE(h.opened()->isVisible());
    EXPECT_EQ(h.controller->forces, QList<bool>{false});
    EXPECT_EQ(h.opens, 1);
}

TEST(WindowLifecycle, RequestForAnOpenWindowBringsItFrontAndStillRefreshes)
{
    WindowLifecycleHarness h;
    h.launch();
    h.settle();
    // Drops the calls made by the launch, so the list below holds this request alone.
    h.host.calls.clear();
    h.opened()->showMinimized();

    h.coordinator.showMainWindow(true, true);
    // No settle() comes in between: with a window already there, bringing it forward and
    // refreshing both happen within the call.
    EXPECT_EQ(h.host.calls, QStringList{"front main1"});
    EXPECT_FALSE(h.opened()->isMinimized());
    EXPECT_EQ(h.controller->forces, QList<bool>{false});
    EXPECT_EQ(h.opens, 1);
}

TEST(WindowLifecycle, RefreshWaitsForAControllerAndAnOpenAction)
{
    WindowLifecycleHarness h;
    // Takes the controller and the open action away before the launch needs them.
    h.coordinator.wire({}, {});
    h.launch();
    h.coordinator.showMainWindow(true, true);
    h.settle();
    // No open action yet: the request is left undone, and no controller takes the refresh.
    EXPECT_EQ(h.opens, 0);
    EXPECT_FALSE(h.coordinator.isOpenRequestInFlight());
    EXPECT_TRUE(h.coordinator.pendingPermissionRefresh());

    // The window turns up on its own and is adopted while wanted.
    QWidget* window = h.addWindow("scene", {}, Qt::Window, mainIdentifier);
    h.adopt(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(h.coordinator.pendingPermissionRefresh());

    // Wiring in a controller is enough to release the waiting refresh; no new request is made.
    h.coordinator.wire(h.controller, {});
    EXPECT_EQ(h.controller->forces, QList<bool>{false});
    EXPECT_FALSE(h.coordinator.pendingPermissionRefresh());
}

TEST(WindowLifecycle, ClosingDropsThePresenceOnlyOnceTheSequenceCompletes)
{
    struct Case {
        const char* name;
        // Qt::Widget marks the row that adds no other window.
        Qt::WindowType otherType;
        bool otherMinimized;
        bool keepsPresence;
    };
    const Case cases[] = {
        {"no other window", Qt::Widget, false, false},
        {"another normal window", Qt::Window, false, true},
        {"another minimised normal window", Qt::Window, true, true},
        {"a dialog", Qt::Dialog, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowLifecycleHarness h;
        h.launch();
        h.settle();
        if (c.otherType != Qt::Widget) {
            QWidget* other = h.addWindow("other", QStringLiteral("Other"), c.otherType);
            c.otherMinimized ? other->showMinimized() : other->show();
        }
        QWidget* window = h.opened();
        h.close(window);
        // An update of the closing window does not adopt it again.
        h.adopt(window);
        // The close is noted at once: the window is let go and no longer wanted, while the
        // presence stays regular until the queue runs.
        EXPECT_TRUE(h.coordinator.isMainWindowClosing());
        EXPECT_FALSE(h.coordinator.wantsMainWindowVisible());
        EXPECT_EQ(h.coordinator.mainWindow(), nullptr);
        EXPECT_TRUE(h.presence.isRegular());

        h.settle();
        EXPECT_FALSE(h.coordinator.isMainWindowClosing());
        // A minimised window still holds the presence; a dialog does not.
        EXPECT_EQ(h.presence.isRegular(), c.keepsPresence);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(h.opens, 1);
    }
}

TEST(WindowLifecycle, OpenTavDuringACloseSequenceReopensAfterItWhileAReopenIsIgnored)
{
    for (const bool fromMenu : {true, false}) {
        SCOPED_TRACE(fromMenu ? "Open TAV" : "reopen");
        WindowLifecycleHarness h;
        h.launch();
        h.settle();
        h.close(h.opened());
        if (fromMenu)
            h.coordinator.showMainWindow(true, true);
        else
            h.coordinator.reopen();
        // Neither request opens anything while the close is running.
        EXPECT_EQ(h.opens, 1);

        h.settle();
        // Open TAV is remembered and opens a second time after the close; the reopen is dropped,
        // so the presence goes with the window.
        EXPECT_EQ(h.opens, fromMenu ? 2 : 1);
        EXPECT_EQ(h.presence.isRegular(), fromMenu);
        EXPECT_EQ(h.opened()->isVisible(), fromMenu);
        EXPECT_EQ(h.controller->forces, fromMenu ? QList<bool>{false} : QList<bool>{});
    }
}

TEST(WindowLifecycle, AStaleCloseCompletionLeavesTheCurrentSequenceRunning)
{
    WindowLifecycleHarness h;
    h.launch();
    h.settle();
    QWidget* window = h.opened();
    h.coordinator.windowWillClose(window);
    bool closingBetween = false;
    bool regularBetween = false;
    // Queued between the completions of the two windowWillClose() calls. It sees the state after
    // the first has run, which must change nothing because the sequence number has moved on to 2.
    h.scheduler.mainQueue()->async([&] {
        closingBetween = h.coordinator.isMainWindowClosing();
        regularBetween = h.presence.isRegular();
    });
    h.coordinator.windowWillClose(window);
    EXPECT_EQ(h.coordinator.closeSequence(), 2);
    h.close(window);

    h.settle();
    EXPECT_TRUE(closingBetween);
    EXPECT_TRUE(regularBetween);
    EXPECT_FALSE(h.coordinator.isMainWindowClosing());
    EXPECT_FALSE(h.presence.isRegular());
}

TEST(WindowLifecycle, RecognisesTheMainWindowByIdentifierOrByTitleOnANormalWindow)
{
    WindowLifecycleHarness h;
    QWidget* titledDialog = h.addWindow("titled dialog", mainTitle, Qt::Dialog);
    QWidget* untitled = h.addWindow("untitled");
    QWidget* titled = h.addWindow("titled", mainTitle);
    QWidget* identified = h.addWindow("identified", {}, Qt::Dialog, mainIdentifier);
    // The title counts on a normal window only, so this dialog fails with the right title; the
    // identifier below is enough even on a dialog.
    EXPECT_FALSE(h.coordinator.isMainWindow(titledDialog));
    EXPECT_FALSE(h.coordinator.isMainWindow(untitled));
    EXPECT_TRUE(h.coordinator.isMainWindow(titled));
    EXPECT_TRUE(h.coordinator.isMainWindow(identified));
    EXPECT_FALSE(h.coordinator.isMainWindow(nullptr));

    // The first match in the application's order is adopted, and the launch shows it.
    h.launch();
    EXPECT_EQ(h.coordinator.mainWindow(), titled);
    // A window found at launch is shown as it is, without the open action.
    EXPECT_EQ(h.opens, 0);
    EXPECT_TRUE(titled->isVisible());
}

TEST(WindowLifecycle, QueuedStepsDoNothingOnceTheCoordinatorIsGone)
{
    WindowLifecycleHarness h;
    // Held by pointer so that it can be destroyed while its steps are still queued. It shares the
    // harness's host, presence and scheduler.
    auto coordinator = std::make_unique<TAVWindowLifecycleCoordinator>(
        h.host, h.presence, h.scheduler, TAVWindowLifecycleCoordinator::LaunchContext{});
    QWidget* window = nullptr;
    coordinator->wire({}, [&] { window = h.addWindow("main", {}, Qt::Window, mainIdentifier); });
    coordinator->prepareForLaunch();
    coordinator->finishLaunching(std::nullopt);
    // The open action runs inside finishLaunching(), so the window exists before settle() is
    // called.
    ASSERT_NE(window, nullptr);
    coordinator->windowWillClose(window);
    // Taken with the later steps of the opening and the close still pending; from here on nothing
    // may be added.
    const QStringList presence = h.presence.changes;

    coordinator.reset();
    // Runs those steps after their coordinator has gone; one that still reached for it would use
    // freed memory.
    h.settle();
    EXPECT_TRUE(h.host.calls.isEmpty());
    EXPECT_EQ(h.presence.changes, presence);
}
