#include "TAV/TavimoApp.h"

#include <QApplication>
#include <QLabel>

namespace tav {

std::unique_ptr<QMainWindow> TavimoApp::makeMainWindow()
{
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QString::fromUtf8(mainWindowTitle));
    window->setObjectName(QString::fromUtf8(mainWindowIdentifier));
    window->setMinimumSize(820, 725);
    window->resize(1180, 800);
    auto* placeholder = new QLabel(QStringLiteral("TAV"), window.get());
    placeholder->setAlignment(Qt::AlignCenter);
    window->setCentralWidget(placeholder);
    return window;
}

int TavimoApp::main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAV"));
    QApplication::setApplicationDisplayName(QStringLiteral("TAV"));
    const std::unique_ptr<QMainWindow> window = makeMainWindow();
    window->show();
    return app.exec();
}

} // namespace tav
