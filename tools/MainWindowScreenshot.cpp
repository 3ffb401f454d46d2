// Renders the main window, as the application opens it, into a PNG file so anyone
// can look at what TAV shows without a display:
//   QT_QPA_PLATFORM=offscreen tav_screenshot build/screenshots/main-window.png
// It runs on fresh temporary data and configuration directories, never the user's.

#include "TAV/shell/TavimoApp.h"
#include "platform/linux/LinuxDesktop.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit());

    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("main-window.png");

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
    QDir().mkpath(QFileInfo(output).absolutePath());
    if (!window->grab().save(output, "PNG")) {
        std::fprintf(stderr, "tav_screenshot: could not write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s\n", qPrintable(QFileInfo(output).absoluteFilePath()));
    return 0;
}
