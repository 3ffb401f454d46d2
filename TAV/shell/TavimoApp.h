#pragma once
// The application: its main window, its tray menu and Help command, the window
// lifecycle, and the program entry that starts one running instance per user.

#include "TAV/shell/AppDelegate.h"
#include "TAV/shell/TAVApplicationWindowHost.h"
#include "TAV/shell/TAVMenuBarMenu.h"
#include "TAV/shell/TAVWindowLifecycleCoordinator.h"
#include "platform/ApplicationBundleReader.h"
#include "platform/LoginItemService.h"
#include "platform/Platform.h"
#include "platform/PrivacySettings.h"
#include "platform/RecorderPlatform.h"

#include <QMainWindow>
#include <QObject>
#include <QSettings>
#include <QStringList>

#include <functional>
#include <memory>

namespace tav {

class ApplicationMetadataCache;
class ContentView;
class LaunchAtLoginManager;
class SingleInstance;
class TAVController;

class TavimoApp : public QObject {
    Q_OBJECT
public:
    static constexpr const char* mainWindowTitle = TAVWindowLifecycleCoordinator::mainWindowTitle;
    static constexpr const char* mainWindowIdentifier = TAVWindowLifecycleCoordinator::mainWindowIdentifier;
    static constexpr int mainWindowDefaultWidth = 1180;
    static constexpr int mainWindowDefaultHeight = 800;

    /// The Help menu's title in the main window's menu bar.
    static QString helpMenuTitle() { return QStringLiteral("Help"); }
    /// Command + "?" on macOS; Control takes Command's place here.
    static QKeySequence helpShortcut() { return QKeySequence(Qt::CTRL | Qt::Key_Question); }

    /// The main window with its title, identifier and sizes, still without its content.
    static std::unique_ptr<QMainWindow> makeMainWindow();
    /// Whether a palette reads as the dark colour scheme: its window colour is dark.
    static bool isDarkPalette(const QPalette& palette);
    /// Gives the window its commands: the application menu with "Quit TAV", and a Help menu whose
    /// one item, "TAV Help", runs `showHelp`. No command opens a further window.
    static void installCommands(QMainWindow& window, std::function<void()> showHelp);

    struct Options {
        /// The program's arguments; a login-item launch is told by them.
        QStringList arguments;
        /// Whether the desktop has a tray for the menu-bar item.
        bool trayAvailable = false;
        /// Reads the applications the workspace finds, for their names and icons in the windows;
        /// without one the windows show the stored names. Must outlive the application.
        const platform::ApplicationBundleReader* applicationBundles = nullptr;
    };

    /// `platform`, `loginItems` and `privacySettings` must outlive the application.
    TavimoApp(platform::Platform platform, platform::LoginItemService& loginItems,
        platform::PrivacySettings& privacySettings, Options options, QObject* parent = nullptr);
    ~TavimoApp() override;
    /// The recorders' services, handed to the windows; set before the window first opens.
    void setRecorderPlatform(platform::RecorderPlatform& recorder) { m_recorderPlatform = &recorder; }

    /// Launches: decides whether this is a silent login-item launch, puts the item into the tray,
    /// then shows the main window or keeps it hidden.
    void launch();
    /// Another launch of TAV asked for the window.
    void reopen();
    /// Reopen requests of later instances reach this application.
    void listenForReopen(SingleInstance& instance);
    /// The Help command: a modal help panel; ends a silent launch.
    void showHelpPanel();

    TAVWindowLifecycleCoordinator& coordinator() { return m_coordinator; }
    TAVMenuBarMenu& menuBarMenu() { return m_menuBarMenu; }
    const TAVActivationPresence& presence() const { return m_presence; }
    /// Null until the window was first opened.
    QMainWindow* mainWindow() const { return m_mainWindow.get(); }
    /// Null until launch().
    TAVController* controller() const { return m_controller.get(); }
    /// Null until the window was first opened.
    ContentView* contentView() const { return m_contentView; }
    /// Null until launch().
    LaunchAtLoginManager* launchAtLogin() const { return m_launchAtLogin.get(); }

    /// Program entry: returns the process exit code.
    static int main(int argc, char** argv);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isLoginItemLaunch(std::optional<bool> isDefaultLaunch) const;
    /// The open action: the main window, made the first time, reported to the coordinator.
    void openMainWindow();

    platform::Platform m_platform;
    platform::LoginItemService& m_loginItems;
    platform::PrivacySettings& m_privacySettings;
    Options m_options;
    QSettings m_userDefaults;
    TAVActivationPresence m_presence;
    TAVApplicationWindowHost m_windowHost;
    TAVWindowLifecycleCoordinator m_coordinator;
    AppDelegate m_delegate;
    TAVMenuBarMenu m_menuBarMenu;
    // Built in launch() between the two launch steps; the coordinator refreshes through it.
    std::shared_ptr<TAVController> m_controller;
    std::shared_ptr<TAVRuntimeStateRefresher> m_refresher;
    std::unique_ptr<LaunchAtLoginManager> m_launchAtLogin;
    // The one cache of the main window and the editor; it outlives the window.
    std::unique_ptr<ApplicationMetadataCache> m_applicationMetadata;
    std::unique_ptr<QMainWindow> m_mainWindow;
    ContentView* m_contentView = nullptr;
    /// The colour scheme, read at start and again when the application's palette changes.
    bool m_dark = false;
    bool m_running = false;
    /// The display texts' desktop before this application chose its own; given back at the end.
    const platform::DesktopVocabulary* m_previousDisplayVocabulary = nullptr;
    platform::RecorderPlatform* m_recorderPlatform = nullptr;
};

} // namespace tav
