// Renders the main window, as the application opens it, or one of its sheets and
// alerts into a PNG file so anyone can look at what TAV shows without a display:
//   QT_QPA_PLATFORM=offscreen tav_screenshot [--scheme dark|light] [--view VIEW]
//       [--size WIDTHxHEIGHT] [--starter] OUTPUT.png
// VIEW is main-window (the default), folder-name-sheet, delete-folder-alert or
// recorder-states (the recorder controls in their states); the
// scheme (default light) is the one everything is drawn in; the size is the main
// window's (default 1180x800); --starter applies the Starter preset first.
// It runs on fresh temporary data and configuration directories, never the user's.

#include "TAV/controller/TAVController.h"
#include "TAV/shell/TavimoApp.h"
#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/ContentAlert.h"
#include "TAV/windows/ContentView.h"
#include "TAV/windows/FolderNameDialog.h"
#include "platform/linux/LinuxDesktop.h"
#include "RecorderStrip.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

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
    QSize size(1180, 800);
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--starter")) {
            starter = true;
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
