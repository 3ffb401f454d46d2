#include "TAV/shell/TAVMenuBarMenu.h"

#include "TAV/shell/TAVWindowLifecycleCoordinator.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QResizeEvent>

namespace tav {

QIcon TAVMenuBarMenu::symbolIcon()
{
    return QIcon(QStringLiteral(":/TAV/Resources/") + symbolName() + QStringLiteral(".svg"));
}

bool TAVMenuBarMenu::opensMenuOn(QSystemTrayIcon::ActivationReason reason)
{
    // A context click already shows the tray's own copy of the menu.
    return reason == QSystemTrayIcon::Trigger;
}

TAVMenuBarMenu::TAVMenuBarMenu(TAVWindowLifecycleCoordinator& coordinator, QObject* parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_menu(std::make_unique<QMenu>())
{
    m_menu->setTitle(title());
    m_openAction = m_menu->addAction(openItemTitle());
    m_quitAction = m_menu->addAction(quitItemTitle());
    connect(m_openAction, &QAction::triggered, this, &TAVMenuBarMenu::openMainWindow);
    connect(m_quitAction, &QAction::triggered, this, &TAVMenuBarMenu::quit);
}

TAVMenuBarMenu::~TAVMenuBarMenu() = default;

bool TAVMenuBarMenu::installTrayIcon(bool trayAvailable)
{
    if (!trayAvailable)
        return false;
    if (!m_trayIcon) {
        m_trayIcon = new QSystemTrayIcon(symbolIcon(), this);
        m_trayIcon->setToolTip(title());
        m_trayIcon->setContextMenu(m_menu.get());
        connect(
            m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
                if (opensMenuOn(reason))
                    m_menu->popup(QCursor::pos());
            });
    }
    m_trayIcon->show();
    watchTrayWindow();
    return true;
}

bool TAVMenuBarMenu::isCrushed(QSize size)
{
    // A tray may give any height; a width of a few pixels hides the symbol.
    return size.isValid() && size.width() < 8;
}

void TAVMenuBarMenu::watchTrayWindow()
{
    // On X11 Qt docks the item as a small window of its own; other trays draw it themselves.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("QSystemTrayIconSys") && widget != m_trayWindow) {
            m_trayWindow = widget;
            widget->installEventFilter(this);
        }
    }
}

bool TAVMenuBarMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_trayWindow && event->type() == QEvent::Resize && m_trayIcon
        && isCrushed(static_cast<QResizeEvent*>(event)->size()) && m_redocks < maximumRedocks) {
        ++m_redocks;
        // After the resize is done: docking again makes a new window, which the tray sizes anew.
        QMetaObject::invokeMethod(this, [this] {
            if (!m_trayIcon)
                return;
            m_trayIcon->hide();
            m_trayIcon->show();
            watchTrayWindow();
        }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void TAVMenuBarMenu::openMainWindow()
{
    m_coordinator.showMainWindow(true, true);
}

void TAVMenuBarMenu::quit()
{
    QCoreApplication::quit();
}

} // namespace tav
