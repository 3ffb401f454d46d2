/*
 * Turns the platform services into a running application, from process entry to shutdown. main
 * takes the single-instance lock, builds the desktop services, then constructs TavimoApp, hands it
 * the recorder platform and calls launch before entering the event loop. launch creates the
 * controller and gives the window coordinator a weak refresher and an open action; from then on
 * the coordinator decides when openMainWindow runs. The window is built on its first opening and
 * reused later, so the controller and the Open at Login manager must exist before then. The
 * current colour scheme is kept in m_dark, whether or not a window exists to show it.
 */
#include "TAV/shell/TavimoApp.h"

#include "TAV/controller/LaunchAtLoginManager.h"
#include "TAV/controller/TAVController.h"
#include "TAV/engine/GlobalShortcutEngine.h"
#include "TAV/engine/HorizontalScrollExecutor.h"
#include "TAV/engine/SyntheticEventMarker.h"
#include "TAV/engine/SyntheticKeyboardEvents.h"
#include "TAV/engine/SystemVolumeController.h"
#include "TAV/model/ShortcutDisplayText.h"
#include "TAV/shell/HelpPanel.h"
#include "TAV/shell/SingleInstance.h"
#include "TAV/storage/DataFiles.h"
#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/workspace/ApplicationMetadataCache.h"
#include "TAV/windows/ContentView.h"
#include "TAV/windows/FolderNameDialog.h"
#include "platform/linux/LinuxDesktop.h"
#include "platform/linux/LinuxRecorderPlatform.h"
#include "platform/linux/TerminationSignals.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <cstdio>

namespace tav {

namespace {

// Each call builds its own set of outputs, and the engine takes shared ownership of them. The
// volume controller is also handed the main queue beside the scheduler.
std::shared_ptr<GlobalShortcutEngine> makeEngine(const platform::Platform& platform)
{
    GlobalShortcutEngine::Outputs outputs{
        std::make_shared<SystemVolumeController>(
            platform.scheduler, platform.audioOutput, platform.scheduler.mainQueue()),
        std::make_shared<HorizontalScrollExecutor>(syntheticEventMarker),
        std::make_shared<SyntheticKeyboardEventEmitter>(platform.scheduler, platform.eventPosting),
    };
    return GlobalShortcutEngine::make(platform, std::move(outputs));
}

// The coordinator's view of the controller.
class ControllerRefresher final : public TAVRuntimeStateRefresher {
public:
    explicit ControllerRefresher(std::weak_ptr<TAVController> controller)
        : m_controller(std::move(controller))
    {
    }
    void refreshRuntimeState(bool force) override
    {
        // The lock keeps the controller alive for the length of the call. Once the application has
        // released it, a late refresh from the coordinator does nothing.
        if (const auto controller = m_controller.lock())
            controller->refreshRuntimeState(force);
    }

private:
    std::weak_ptr<TAVController> m_controller;
};

} // namespace

std::unique_ptr<QMainWindow> TavimoApp::makeMainWindow()
{
    auto window = std::make_unique<QMainWindow>();
    TAVWindowLifecycleCoordinator::applyMainWindowAttributes(*window);
    // The default 1180 by 800 lies above the 820 by 725 minimum, so the size limits applied just
    // before do not change it. A default below the minimum would be enlarged by Qt.
    window->resize(mainWindowDefaultWidth, mainWindowDefaultHeight);
    return window;
}

bool TavimoApp::isDarkPalette(const QPalette& palette)
{
    // Lightness runs from 0 to 255, so 128 splits it in the middle: a window colour of #202020 has
    // lightness 32 and reads as dark, #f0f0f0 has 240 and reads as light.
    return palette.color(QPalette::Window).lightness() < 128;
}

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
    // The window is the connection's context, so the stored callback goes away with the window and
    // cannot run after it.
    QObject::connect(item, &QAction::triggered, &window, std::move(showHelp));
}

// The members are initialised in the order the header declares them, and the coordinator relies on
// it: the host, the presence and the options come before it, and the first two are destroyed after
// it. The launch callback only captures this; it reads the options and the login items when the
// coordinator calls it.
TavimoApp::TavimoApp(platform::Platform platform, platform::LoginItemService& loginItems,
    platform::PrivacySettings& privacySettings, Options options, QObject* parent)
    : QObject(parent)
    , m_platform(platform)
    , m_loginItems(loginItems)
    , m_privacySettings(privacySettings)
    , m_options(std::move(options))
    , m_userDefaults(QStringLiteral("Tavimo"), QStringLiteral("TAV"))
    , m_coordinator(m_windowHost, m_presence, m_platform.scheduler,
          {[this](std::optional<bool> isDefaultLaunch) { return isLoginItemLaunch(isDefaultLaunch); },
              m_options.trayAvailable})
    , m_delegate(m_coordinator, m_windowHost)
    , m_menuBarMenu(m_coordinator)
{
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        m_delegate.applicationWillTerminate();
        // The controller is null when the application quits before launch() has built it.
        if (m_controller)
            m_controller->applicationWillTerminate();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            return;
        // Activation can arrive before launch() or during a silent launch with no window yet, so
        // the controller and the content view are tested separately. The controller hears of it
        // first.
        if (m_controller)
            m_controller->applicationDidBecomeActive();
        if (m_contentView)
            m_contentView->handleApplicationDidBecomeActive();
    });
    // Qt 6.4 has no colour-scheme notice; the palette follows the desktop's scheme.
    m_dark = isDarkPalette(QGuiApplication::palette());
    // A filter on the application object sees the events of other objects too, which is why
    // eventFilter first tests what is being watched.
    qApp->installEventFilter(this);
}

bool TavimoApp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        // Stored even without a content view, so that a window opened later starts in the current
        // scheme.
        m_dark = isDarkPalette(QGuiApplication::palette());
        if (m_contentView)
            m_contentView->setDark(m_dark);
    }
    // The event is passed on rather than consumed, so Qt still handles the palette change itself.
    return QObject::eventFilter(watched, event);
}

TavimoApp::~TavimoApp()
{
    // The window goes before the controller and the Open at Login manager it shows.
    m_mainWindow.reset();
    // The content view was given a plain pointer to this cache, so the cache goes only after the
    // window.
    m_applicationMetadata.reset();
    m_launchAtLogin.reset();
    m_refresher.reset();
    m_controller.reset();
    // The pointer is still null if launch() never ran; the vocabulary was then not replaced and
    // there is nothing to give back.
    if (m_previousDisplayVocabulary)
        setDisplayVocabulary(*m_previousDisplayVocabulary);
}

bool TavimoApp::isLoginItemLaunch(std::optional<bool> isDefaultLaunch) const
{
    // The login-item status is read anew at each call, so the coordinator's early question and a
    // later one each see the setting as it is then.
    return LaunchAtLoginManager::wasLaunchedAsLoginItem(
        LaunchAtLoginManager::launchEventFromArguments(m_options.arguments), isDefaultLaunch,
        m_loginItems.status() == platform::LoginItemStatus::enabled);
}

// The order matters: applicationDidFinishLaunching may open the main window, and openMainWindow
// dereferences the controller and the Open at Login manager. Both, and the coordinator's wiring,
// must therefore be in place before that step.
void TavimoApp::launch()
{
    QGuiApplication::setQuitOnLastWindowClosed(
        AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    m_delegate.applicationWillFinishLaunching();
    // Remembered before the replacement on the next line; afterwards the earlier vocabulary could
    // no longer be found for the destructor to restore.
    m_previousDisplayVocabulary = &displayVocabulary();
    setDisplayVocabulary(m_platform.vocabulary);
    m_launchAtLogin = std::make_unique<LaunchAtLoginManager>(m_loginItems, m_platform.vocabulary);
    // Without a bundle reader the cache stays null, and openMainWindow passes that null on.
    if (m_options.applicationBundles)
        m_applicationMetadata = std::make_unique<ApplicationMetadataCache>(
            m_platform.scheduler, m_platform.workspace, *m_options.applicationBundles);
    m_controller = std::make_shared<TAVController>(makeEngine(m_platform),
        TAVControllerServices{
            .scheduler = m_platform.scheduler,
            .inputAccess = m_platform.inputAccess,
            .workspace = m_platform.workspace,
            .privacySettings = m_privacySettings,
            .vocabulary = m_platform.vocabulary,
            .userDefaults = m_userDefaults,
            .isApplicationRunning = [this] { return m_running; },
            .store = ShortcutStore(),
            .folderStore = ShortcutFolderStore(),
            .presetStore = ShortcutPresetStore(),
            .finishPendingFolderDeletion = finishingPendingFolderDeletions(FolderDeletionTransactionStore()),
        });
    // The coordinator keeps only a weak pointer, so m_refresher is what keeps this object alive; a
    // temporary would be gone as soon as wire returned.
    m_refresher = std::make_shared<ControllerRefresher>(m_controller);
    m_coordinator.wire(m_refresher, [this] { openMainWindow(); });
    m_menuBarMenu.installTrayIcon(m_options.trayAvailable);
    m_delegate.applicationDidFinishLaunching(std::nullopt);
    // Set before the controller's own launch step, so isApplicationRunning answers true during it.
    // While the delegate's step above may be opening the window, the answer is still false.
    m_running = true;
    m_controller->applicationDidFinishLaunching();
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
    HelpPanel::present(m_dark);
}

void TavimoApp::openMainWindow()
{
    // A closed window is kept and opened again rather than rebuilt.
    if (!m_mainWindow) {
        m_mainWindow = makeMainWindow();
        installCommands(*m_mainWindow, [this] { showHelpPanel(); });
        // Its first appearance is one of the engine's start triggers.
        m_contentView = new ContentView(*m_controller,
            WindowServices{.scheduler = m_platform.scheduler,
                .workspace = m_platform.workspace,
                .launchAtLogin = *m_launchAtLogin,
                .dark = m_dark,
                .applicationMetadata = m_applicationMetadata.get(),
                .recorder = m_recorderPlatform,
                .applicationBundles = m_options.applicationBundles},
            m_mainWindow.get());
        m_mainWindow->setCentralWidget(m_contentView);
    }
    // The host is told of the window before the coordinator, which makes its window calls through
    // that host. Both calls run on each opening, so a window that was closed is adopted again.
    m_windowHost.noteOpened(m_mainWindow.get());
    m_coordinator.configureMainWindow(m_mainWindow.get());
}

int TavimoApp::main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // No display name: Qt would append it to every window title ("TAV (Tavimo) — TAV").
    QApplication::setApplicationName(QStringLiteral("TAV"));

    // One TAV per user: a later launch asks the running one for its window and leaves. Without the
    // guard two would grab the input and write the same files, so TAV does not run at all.
    std::unique_ptr<SingleInstance> instance;
    if (const auto socketPath = SingleInstance::defaultSocketPath())
        instance = std::make_unique<SingleInstance>(*socketPath);
    // Having no socket path counts as unavailable, so a null instance always takes the error exit
    // below.
    const auto started = instance ? instance->start() : SingleInstance::StartResult::unavailable;
    if (started == SingleInstance::StartResult::alreadyRunning)
        return 0;
    if (started == SingleInstance::StartResult::unavailable) {
        const QString text = QString::fromUtf8(SingleInstance::unavailableText);
        std::fprintf(stderr, "%s\n", qPrintable(text));
        QMessageBox::critical(nullptr, QStringLiteral("TAV"), text);
        return 1;
    }
    // Listening, this process holds the lock: no other TAV can be halfway through a save.
    removeStaleTemporaryFiles();

    // Declared before the application so that it is destroyed after it: TavimoApp keeps references
    // to the login items and privacy settings and a pointer to the bundle reader.
    platform::LinuxDesktop desktop;
    desktop.followDesktop();
    // A signal ends the run as "Quit TAV" does: the engine stops and the input devices are given back.
    platform::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &platform::TerminationSignals::received, &app, &QCoreApplication::quit);
    desktop.privacySettings().setPresenter([](const QString& title, const QString& text) {
        auto* box = new QMessageBox(QMessageBox::Information, title, text);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once instead of running a nested event loop, so the box must live on
        // the heap; WA_DeleteOnClose frees it when the user dismisses it.
        box->open();
    });
    TavimoApp application(desktop.platform(), desktop.loginItems(), desktop.privacySettings(),
        {QCoreApplication::arguments(), QSystemTrayIcon::isSystemTrayAvailable(), &desktop.applicationBundles()});
    // The recorders record through the global input when its access is granted, else through the
    // input of TAV's own windows.
    platform::LinuxRecorderPlatform recorder(
        desktop.platform().scheduler, [] { QApplication::beep(); }, &desktop.input());
    // Must precede launch(), which may open the window: openMainWindow copies the recorder pointer
    // into the window's services only when it builds the window.
    application.setRecorderPlatform(recorder.services());
    // The instance cannot be null here, since that case has already returned with exit code 1.
    application.listenForReopen(*instance);
    application.launch();
    return QApplication::exec();
}

} // namespace tav
