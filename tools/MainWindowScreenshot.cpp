// Renders the main window, as the application opens it, or one of its sheets and
// alerts into a PNG file so anyone can look at what TAV shows without a display:
//   QT_QPA_PLATFORM=offscreen tav_screenshot [--scheme dark|light] [--view VIEW]
//       [--size WIDTHxHEIGHT] [--starter] [--in-folder] [--state STATE] OUTPUT.png
// VIEW is main-window (the default), folder-name-sheet, delete-folder-alert,
// recorder-states (the recorder controls in their states), or one card on the
// virtual desktop in the state STATE (--state): status-card (listening, paused,
// access-required, storage-warning, storage-error) or login-card (disabled,
// enabled, approval, error); the
// scheme (default light) is the one everything is drawn in; the size is the main
// window's (default 1180x800); --starter applies the Starter preset first; --in-folder opens
// the first folder.
// It runs on fresh temporary data and configuration directories, never the user's.

#include "RecorderStrip.h"
#include "TAV/controller/LaunchAtLoginManager.h"
#include "TAV/controller/TAVController.h"
#include "TAV/shell/TavimoApp.h"
#include "TAV/storage/ShortcutFolderStore.h"
#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/ContentAlert.h"
#include "TAV/windows/ContentView.h"
#include "TAV/windows/FolderNameDialog.h"
#include "TAV/windows/SurfaceFrame.h"
#include "EditorScenes.h"
#include "platform/linux/LinuxDesktop.h"
#include "platform/sim/SimLoginItemService.h"
#include "platform/sim/VirtualDesktop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

class NoPrivacySettings final : public tav::platform::PrivacySettings {
public:
    void openPane(tav::platform::PrivacySettingsPane) override {}
};

/// A data file for the storage states, written before the controller loads.
void writeDataFile(const QString& name, const QByteArray& bytes)
{
    const QString directory = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/TAV");
    QDir().mkpath(directory);
    QFile file(directory + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

/// One card in a chosen state, over the virtual desktop and the simulated login item.
int renderCard(const QString& view, const QString& state, bool dark, const QString& output)
{
    tav::sim::VirtualDesktop desktop;
    tav::platform::SimLoginItemService loginItems;
    NoPrivacySettings panes;
    const bool granted = state != QLatin1String("access-required");
    desktop.input().setListenAccess(granted);
    desktop.input().setPostAccess(granted);
    if (state == QLatin1String("storage-warning")) {
        tav::ShortcutFolder folder{QUuid::createUuid(), QStringLiteral("Work"), 0, 100.0, false};
        QByteArray bytes = tav::ShortcutFolderStore::encode({folder});
        bytes.replace("\"Work\"", "\"  Work  \"");
        writeDataFile(QStringLiteral("folders.json"), bytes);
    } else if (state == QLatin1String("storage-error")) {
        writeDataFile(QStringLiteral("folders.json"), "not json");
    }
    if (state == QLatin1String("enabled"))
        loginItems.setStatus(tav::platform::LoginItemStatus::enabled);
    else if (state == QLatin1String("approval"))
        loginItems.setStatus(tav::platform::LoginItemStatus::requiresApproval);
    else if (state == QLatin1String("error"))
        loginItems.setRegistrationFails(true);

    tav::TavimoApp application(desktop.platform(), loginItems, panes, {{QStringLiteral("tav")}, false});
    application.launch();
    desktop.settle();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    desktop.settle();
    tav::ContentView* content = application.contentView();
    if (!content) {
        std::fprintf(stderr, "tav_screenshot: the main window did not open\n");
        return 1;
    }
    if (state == QLatin1String("paused"))
        application.controller()->beginCaptureSession(QUuid::createUuid());
    if (state == QLatin1String("error"))
        application.launchAtLogin()->setEnabled(true);
    content->setDark(dark);
    application.mainWindow()->resize(1180, 800);
    desktop.settle();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QWidget* card = view == QLatin1String("status-card") ? static_cast<QWidget*>(content->statusCard())
                                                         : static_cast<QWidget*>(content->backgroundModeCard());
    QDir().mkpath(QFileInfo(output).absolutePath());
    if (!card->grab().save(output, "PNG")) {
        std::fprintf(stderr, "tav_screenshot: could not write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s\n", qPrintable(QFileInfo(output).absoluteFilePath()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit());

    QApplication app(argc, argv);
    QString output = QStringLiteral("main-window.png");
    QString view = QStringLiteral("main-window");
    bool dark = false;
    bool starter = false;
    // Opens the first folder, to show its shortcut rows.
    bool inFolder = false;
    QString state;
    QSize size(1180, 800);
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--starter")) {
            starter = true;
        } else if (argument == QLatin1String("--in-folder")) {
            inFolder = true;
        } else if (argument == QLatin1String("--size") && i + 1 < arguments.size()) {
            const QStringList parts = arguments[++i].split(QLatin1Char('x'));
            bool widthOk = false;
            bool heightOk = false;
            if (parts.size() == 2)
                size = QSize(parts[0].toInt(&widthOk), parts[1].toInt(&heightOk));
            if (!widthOk || !heightOk || size.width() <= 0 || size.height() <= 0) {
                std::fprintf(
                    stderr, "tav_screenshot: the size is WIDTHxHEIGHT, not %s\n", qPrintable(arguments[i]));
                return 2;
            }
        } else if (argument == QLatin1String("--state") && i + 1 < arguments.size()) {
            state = arguments[++i];
        } else if ((argument == QLatin1String("--scheme") || argument == QLatin1String("--view"))
            && i + 1 < arguments.size()) {
            const QString value = arguments[++i];
            if (argument == QLatin1String("--view")) {
                view = value;
            } else if (value == QLatin1String("dark") || value == QLatin1String("light")) {
                dark = value == QLatin1String("dark");
            } else {
                std::fprintf(stderr, "tav_screenshot: the scheme is dark or light, not %s\n", qPrintable(value));
                return 2;
            }
        } else {
            output = argument;
        }
    }

    if (view == QLatin1String("status-card") || view == QLatin1String("login-card"))
        return renderCard(view, state, dark, output);

    // Links and folders are not opened from here.
    tav::platform::LinuxDesktop desktop([](const QUrl&) { return false; });
    tav::TavimoApp application(desktop.platform(), desktop.loginItems(), desktop.privacySettings(),
        {{QStringLiteral("tav")}, false});
    application.launch();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QMainWindow* window = application.mainWindow();
    if (!window) {
        std::fprintf(stderr, "tav_screenshot: the main window did not open\n");
        return 1;
    }
    if (starter)
        application.controller()->applyPreset(tav::PresetOption::starter());
    if (application.contentView())
        application.contentView()->setDark(dark);
    if (inFolder && application.contentView() && !application.controller()->folders().isEmpty())
        application.contentView()->openFolder(application.controller()->folders().first().id);
    window->resize(size);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The sheets and alerts open over the main window, as they do in the application.
    std::unique_ptr<QDialog> dialog;
    std::unique_ptr<QWidget> recorderStrip;
    if (view == QLatin1String("folder-name-sheet")) {
        dialog = std::make_unique<tav::FolderNameDialog>(*application.controller(), dark, QStringLiteral("New Folder"),
            QStringLiteral("Create"), QString(), [](const QString&) { return std::optional<QString>(); }, window);
    } else if (view == QLatin1String("delete-folder-alert")) {
        // A name that looks like markup shows that names are drawn verbatim.
        tav::ShortcutFolder folder;
        folder.id = QUuid::createUuid();
        folder.name = QStringLiteral("<b>R&D</b>");
        dialog = std::make_unique<tav::AlertDialog>(
            tav::contentAlertContent(tav::ContentAlert::deleteFolder(folder), 0), dark, window);
    } else if (tav::tools::isEditorScene(view)) {
        dialog = tav::tools::makeEditorScene(view, *application.controller(), dark, window);
    } else if (view == QLatin1String("recorder-states")) {
        recorderStrip = tav::tools::makeRecorderStrip(dark);
    } else if (view != QLatin1String("main-window")) {
        std::fprintf(stderr, "tav_screenshot: no view named %s\n", qPrintable(view));
        return 2;
    }
    QWidget* shown = recorderStrip ? recorderStrip.get() : window;
    if (dialog) {
        dialog->open();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        shown = dialog.get();
    }

    QDir().mkpath(QFileInfo(output).absolutePath());
    if (!shown->grab().save(output, "PNG")) {
        std::fprintf(stderr, "tav_screenshot: could not write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s\n", qPrintable(QFileInfo(output).absoluteFilePath()));
    return 0;
}
