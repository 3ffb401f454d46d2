/*
 * Builds the Linux services and picks by environment the ones that fit the session. Construction
 * only creates them; followDesktop() then connects the desktop's changes to the workspace, which
 * receives folder handling, session notices, application changes and the frontmost application.
 * platform() bundles the same members for the rest of the program.
 */
#include "platform/linux/LinuxDesktop.h"

#include "platform/linux/EvdevInputDevices.h"
#include "platform/linux/HyprlandFrontmostTracker.h"
#include "platform/linux/SwayFrontmostTracker.h"
#include "platform/linux/X11FrontmostTracker.h"
#include "platform/linux/XkbInputSources.h"

#include <QFileInfo>

namespace tav::platform {

namespace {

// Under Wayland the X server (Xwayland) neither knows the focused window nor owns the layouts.
bool isX11Session()
{
    // DISPLAY=:0 alone gives true; with WAYLAND_DISPLAY=wayland-0 beside it the answer is false.
    return qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        && qEnvironmentVariable("XDG_SESSION_TYPE") != QLatin1String("wayland");
}

std::unique_ptr<FrontmostApplicationTracker> frontmostTrackerForSession()
{
    if (const auto socket = SwayFrontmostTracker::socketPathFromEnvironment())
        return std::make_unique<SwayFrontmostTracker>(*socket);
    if (const auto directory = HyprlandFrontmostTracker::socketDirectoryFromEnvironment())
        return std::make_unique<HyprlandFrontmostTracker>(*directory);
    if (isX11Session())
        return std::make_unique<X11FrontmostTracker>();
    // Without a known source the frontmost application is never reported, and callers must check
    // for null.
    return nullptr;
}

} // namespace

// Members are built in the header's order, not this list's: m_scheduler must precede m_workspace,
// and m_input must precede m_privacySettings.
LinuxDesktop::LinuxDesktop(LinuxWorkspace::UrlOpener openUrl)
    : m_workspace(m_scheduler.mainQueue(), std::move(openUrl))
    , m_input(m_scheduler, std::make_unique<linuxinput::EvdevInputDevices>())
    , m_inputSources(isX11Session() ? std::unique_ptr<InputSources>(std::make_unique<XkbInputSources>())
                                    : std::make_unique<LinuxInputSources>())
    , m_loginItems(XdgAutostartLoginItemService::runningExecutablePath())
    , m_privacySettings(m_input)
{
}

LinuxDesktop::~LinuxDesktop()
{
    // Reports run on the tracker's thread and use m_workspace, so they end before any member is
    // destroyed.
    if (m_frontmost)
        m_frontmost->stop();
}

void LinuxDesktop::followDesktop()
{
    // m_logind doubles as the mark that following has begun.
    if (m_logind)
        return;
    m_fileManager = std::make_unique<FileManagerService>(QDBusConnection::sessionBus());
    // The handler keeps a bare pointer: replacing m_fileManager requires setting a new handler.
    m_workspace.showFoldersWith([fileManager = m_fileManager.get()](const QUrl& folder, auto done) {
        fileManager->showFolder(folder, std::move(done));
    });
    m_logind = std::make_unique<LogindSessionWatcher>(
        QDBusConnection::systemBus(), [this](WorkspaceNotice notice) { m_workspace.reportNotice(notice); });
    // A package install adds, renames or removes entries in these; the cache forgets what it found.
    QStringList applications;
    for (const QString& directory : DesktopEntries::applicationDirectories())
        if (QFileInfo(directory).isDir())
            applications << directory;
    m_applicationsWatcher = std::make_unique<QFileSystemWatcher>(applications);
    // The connection ends with the watcher, which is destroyed before m_workspace.
    QObject::connect(m_applicationsWatcher.get(), &QFileSystemWatcher::directoryChanged,
        [this] { m_workspace.reportNotice(WorkspaceNotice::applicationsDidChange); });
    m_frontmost = frontmostTrackerForSession();
    if (m_frontmost)
        m_frontmost->start([this](const auto& application) { m_workspace.reportFrontmost(application); });
}

Platform LinuxDesktop::platform()
{
    // The constructor fills m_inputSources in either kind of session, so it is not null here.
    return {m_scheduler, m_input, m_input, m_input, m_workspace, *m_inputSources, m_audio,
        DesktopVocabulary::linuxDesktop()};
}

} // namespace tav::platform
