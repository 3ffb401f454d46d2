/*
 * Starts the application and owns its one main window. main builds the QApplication first, then
 * tries to become the running instance, then creates the desktop services and a TavimoApp around
 * them, and enters the event loop. Launch, reopen and quit events go through the delegate, while
 * the coordinator receives openMainWindow as the callback that puts the window on screen. The
 * window is built on first use and kept in m_mainWindow, so later openings reuse it together with
 * its menus.
 */
#include "TAV/TavimoApp.h"

#include "TAV/HelpPanel.h"
#include "TAV/LaunchAtLoginManager.h"
#include "TAV/SingleInstance.h"
#include "platform/linux/LinuxDesktop.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QSystemTrayIcon>

namespace tav {

std::unique_ptr<QMainWindow> TavimoApp::makeMainWindow()
{
    auto window = std::make_unique<QMainWindow>();
    TAVWindowLifecycleCoordinator::applyMainWindowAttributes(*window);
    window->resize(mainWindowDefaultWidth, mainWindowDefaultHeight);
    // The label gets the window as its parent, so Qt deletes it with the window and the raw
    // pointer needs no cleanup.
    auto* placeholder = new QLabel(QStringLiteral("TAV"), window.get());
    placeholder->setAlignment(Qt::AlignCenter);
    window->setCentralWidget(placeholder);
    return window;
}

// The window is the context object of both connections, so they end when it is destroyed. showHelp
// is moved into its connection and is empty afterwards.
void TavimoApp::installCommands(QMainWindow& window, std::function<void()> showHelp)
{
    // The application menu's Quit, which macOS gives every application; without a tray it is the
    // only way to end TAV.
    QMenu* application = window.menuBar()->addMenu(TAVMenuBarMenu::title());
    QAction* quit = application->addAction(TAVMenuBarMenu::quitItemTitle());
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, &window, &TAVMenuBarMenu::quit);

    QMenu* help = window.menuBar()->addMenu(helpMenuTitle());
    QAction* item = help->addAction(HelpPanel::menuItemTitle());
    item->setShortcut(helpShortcut());
    QObject::connect(item, &QAction::triggered, &window, std::move(showHelp));
}

// Members are initialised in declaration order, so m_options, read here for trayAvailable, must be
// declared before m_coordinator. The lambda reads the other members later, when it is called.
TavimoApp::TavimoApp(
    platform::Platform platform, platform::LoginItemService& loginItems, Options options, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_loginItems(loginItems)
    , m_options(std::move(options))
    , m_coordinator(m_windowHost, m_presence, m_platform.scheduler,
          {[this](std::optional<bool> isDefaultLaunch) { return isLoginItemLaunch(isDefaultLaunch); },
              m_options.trayAvailable})
    , m_delegate(m_coordinator, m_windowHost)
    , m_menuBarMenu(m_coordinator)
{
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_delegate.applicationWillTerminate(); });
}

TavimoApp::~TavimoApp() = default;

bool TavimoApp::isLoginItemLaunch(std::optional<bool> isDefaultLaunch) const
{
    // The launch argument alone is enough for true; the service's status matters just for the
    // fallback, together with isDefaultLaunch.
    return LaunchAtLoginManager::wasLaunchedAsLoginItem(
        LaunchAtLoginManager::launchEventFromArguments(m_options.arguments), isDefaultLaunch,
        m_loginItems.status() == platform::LoginItemStatus::enabled);
}

void TavimoApp::launch()
{
    QGuiApplication::setQuitOnLastWindowClosed(
        AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    m_delegate.applicationWillFinishLaunching();
    // The controller plugs in here, between the two launch steps: make TAVController from
    // m_platform and m_loginItems into m_controller, so the coordinator gets it just below; its
    // applicationWillTerminate belongs on aboutToQuit beside the delegate's.
    m_coordinator.wire(m_controller, [this] { openMainWindow(); });
    m_menuBarMenu.installTrayIcon(m_options.trayAvailable);
    // An empty value means it is unknown whether this is a default launch, which
    // wasLaunchedAsLoginItem does not count as a login-item launch unless the launch argument says
    // so.
    m_delegate.applicationDidFinishLaunching(std::nullopt);
}

void TavimoApp::reopen()
{
    m_delegate.applicationShouldHandleReopen();
}

void TavimoApp::listenForReopen(SingleInstance& instance)
{
    connect(&instance, &SingleInstance::reopenRequested, this, &TavimoApp::reopen);
}

void TavimoApp::showHelpPanel()
{
    m_coordinator.prepareForHelpPanel();
    HelpPanel::run();
}

void TavimoApp::openMainWindow()
{
    // A closed window is kept and opened again rather than rebuilt.
    if (!m_mainWindow) {
        m_mainWindow = makeMainWindow();
        installCommands(*m_mainWindow, [this] { showHelpPanel(); });
    }
    m_windowHost.noteOpened(m_mainWindow.get());
    m_coordinator.configureMainWindow(m_mainWindow.get());
}

int TavimoApp::main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAV"));
    QApplication::setApplicationDisplayName(QStringLiteral("TAV"));

    // One TAV per user: a later launch asks the running one for its window and leaves.
    std::unique_ptr<SingleInstance> instance;
    // Without a socket path the check is skipped and TAV starts with instance left null.
    if (const auto socketPath = SingleInstance::defaultSocketPath()) {
        instance = std::make_unique<SingleInstance>(*socketPath);
        if (instance->start() == SingleInstance::StartResult::alreadyRunning)
            return 0;
    }

    // Locals are destroyed in reverse order, so application goes before desktop, whose login-item
    // service it holds by reference.
    platform::LinuxDesktop desktop;
    TavimoApp application(desktop.platform(), desktop.loginItems(),
        {QCoreApplication::arguments(), QSystemTrayIcon::isSystemTrayAvailable()});
    if (instance)
        application.listenForReopen(*instance);
    application.launch();
    return QApplication::exec();
}

} // namespace tav
