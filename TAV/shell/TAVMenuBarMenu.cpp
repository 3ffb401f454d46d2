#include "TAV/shell/TAVMenuBarMenu.h"

#include "TAV/shell/TAVWindowLifecycleCoordinator.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>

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
    return true;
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
