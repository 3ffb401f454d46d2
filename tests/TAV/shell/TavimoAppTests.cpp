#include "TAV/shell/TavimoApp.h"

#include "TAV/controller/TAVController.h"
#include "TAV/shell/SingleInstance.h"
#include "platform/linux/LinuxDesktop.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tav;

namespace {

// Runs what the main queue holds: the lifecycle's one-turn-later steps.
void runMainQueue()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The real application pieces on the Linux desktop, in the test's temporary data directories.
struct RunningApplication {
    explicit RunningApplication(QStringList arguments, bool trayAvailable = false)
        : desktop([this](const QUrl& url) {
            opened << url;
            return true;
        })
        , application(desktop.platform(), desktop.loginItems(), desktop.privacySettings(), {std::move(arguments), trayAvailable})
    {
    }

    QList<QUrl> opened;
    platform::LinuxDesktop desktop;
    TavimoApp application;
};

// Each menu of the window's menu bar as "Menu: item (shortcut), ...".
QStringList menuBar(QMainWindow& window)
{
    QStringList menus;
    for (const QAction* menu : window.menuBar()->actions()) {
        QStringList items;
        for (const QAction* item : menu->menu()->actions())
            items << item->text() + QStringLiteral(" (") + item->shortcut().toString() + QLatin1Char(')');
        menus << menu->text() + QStringLiteral(": ") + items.join(QStringLiteral(", "));
    }
    return menus;
}

} // namespace

TEST(TavimoApp, MainWindowHasTitleIdentifierAndSizes)
{
    const auto window = TavimoApp::makeMainWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("TAV (Tavimo)"));
    EXPECT_EQ(window->objectName(), QStringLiteral("TAVMainWindow"));
    EXPECT_EQ(window->size(), QSize(1180, 800));
    EXPECT_EQ(window->minimumSize(), QSize(820, 725));

    window->show();
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    window->close();
    EXPECT_FALSE(window->isVisible());
}

TEST(TavimoApp, RunsOnAfterItsWindowClosesAndQuitsThroughTheMenu)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString socketPath = runtime.filePath(QStringLiteral("instance"));
    SingleInstance instance(socketPath);
    ASSERT_EQ(instance.start(), SingleInstance::StartResult::listening);

    RunningApplication running({QStringLiteral("tav")});
    TavimoApp& app = running.application;
    app.listenForReopen(instance);
    app.launch();
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    runMainQueue();
    QMainWindow* window = app.mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("TAV (Tavimo)"));
    EXPECT_EQ(app.presence().activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(menuBar(*window), QStringList({"TAV: Quit TAV (Ctrl+Q)", "Help: TAV Help (Ctrl+?)"}));

    // The controller started the engine once and says truthfully that nothing is captured here.
    ASSERT_NE(app.controller(), nullptr);
    EXPECT_TRUE(app.controller()->didStart());
    EXPECT_FALSE(app.controller()->listenerActive());
    EXPECT_EQ(app.controller()->permissionState(), TAVController::PermissionState::required);
    EXPECT_NE(app.controller()->statusMessage(), QStringLiteral("TAV is active and listening in the background."));

    // Closing takes the window and the presence away, and nothing else.
    window->close();
    EXPECT_FALSE(window->isVisible());
    runMainQueue();
    EXPECT_FALSE(app.coordinator().isMainWindowClosing());
    EXPECT_EQ(app.presence().activationPolicy(), ActivationPolicy::accessory);

    // A second launch brings the same window back.
    SingleInstance second(socketPath);
    EXPECT_EQ(second.start(), SingleInstance::StartResult::alreadyRunning);
    QSignalSpy reopened(&instance, &SingleInstance::reopenRequested);
    ASSERT_TRUE(reopened.wait(5000));
    runMainQueue();
    EXPECT_EQ(app.mainWindow(), window);
    EXPECT_EQ(app.coordinator().findMainWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(app.presence().activationPolicy(), ActivationPolicy::regular);

    // In the running event loop: close the window, see the loop live on, then quit from the menu.
    bool closedAndAlive = false;
    QTimer::singleShot(0, window, [&] { window->close(); });
    QTimer::singleShot(0, &app, [&] {
        closedAndAlive = !window->isVisible();
        app.menuBarMenu().quitAction()->trigger();
    });
    // Only a broken quit gets this far; it fails the test instead of hanging it.
    QTimer::singleShot(30000, &app, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(closedAndAlive);
    EXPECT_TRUE(running.opened.isEmpty());
}

TEST(TavimoApp, LoginItemLaunchStaysInTheTrayUntilOpenTav)
{
    RunningApplication running({QStringLiteral("tav"), QStringLiteral("--login-item")}, true);
    TavimoApp& app = running.application;
    app.launch();
    runMainQueue();
    EXPECT_EQ(app.mainWindow(), nullptr);
    EXPECT_EQ(app.presence().activationPolicy(), ActivationPolicy::accessory);
    EXPECT_NE(app.menuBarMenu().trayIcon(), nullptr);

    app.menuBarMenu().openAction()->trigger();
    runMainQueue();
    ASSERT_NE(app.mainWindow(), nullptr);
    EXPECT_TRUE(app.mainWindow()->isVisible());
    EXPECT_EQ(app.presence().activationPolicy(), ActivationPolicy::regular);
}

TEST(TavimoApp, HelpEndsASilentLaunchAndKeepsThePresence)
{
    RunningApplication running({QStringLiteral("tav"), QStringLiteral("--login-item")}, true);
    TavimoApp& app = running.application;
    app.launch();
    runMainQueue();
    ASSERT_TRUE(app.coordinator().shouldSuppressInitialWindow());

    app.showHelpPanel();
    // The panel is up and blocks the application, and no event loop of its own runs meanwhile.
    QWidget* panel = QApplication::activeModalWidget();
    const bool panelShown = panel && panel->isVisible();
    EXPECT_TRUE(panelShown);
    if (panel)
        panel->close();
    EXPECT_FALSE(app.coordinator().shouldSuppressInitialWindow());
    EXPECT_TRUE(app.coordinator().userRequestedWindow());
    EXPECT_EQ(app.presence().activationPolicy(), ActivationPolicy::regular);
    // The main window is left as it was: not wanted, not opened.
    EXPECT_EQ(app.mainWindow(), nullptr);
}
