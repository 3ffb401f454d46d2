#pragma once
// TAV's item in the desktop's tray and its two-item menu: "Open TAV" brings the
// main window back, "Quit TAV" ends the process, the only way it ends.

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace tav {

class TAVWindowLifecycleCoordinator;

class TAVMenuBarMenu : public QObject {
    Q_OBJECT
public:
    static QString title() { return QStringLiteral("TAV"); }
    /// The symbol the item shows, by its symbol name.
    static QString symbolName() { return QStringLiteral("keyboard.badge.ellipsis"); }
    static QString openItemTitle() { return QStringLiteral("Open TAV"); }
    static QString quitItemTitle() { return QStringLiteral("Quit TAV"); }
    /// The bundled drawing of the symbol.
    static QIcon symbolIcon();
    /// The menu drops down from the item when it is clicked.
    static bool opensMenuOn(QSystemTrayIcon::ActivationReason reason);

    /// `coordinator` must outlive the menu.
    explicit TAVMenuBarMenu(TAVWindowLifecycleCoordinator& coordinator, QObject* parent = nullptr);
    ~TAVMenuBarMenu() override;

    QMenu* menu() const { return m_menu.get(); }
    QAction* openAction() const { return m_openAction; }
    QAction* quitAction() const { return m_quitAction; }
    /// Null until the item is in a tray.
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }

    /// Puts the item into the tray; answers false, and does nothing, when there is no tray.
    bool installTrayIcon(bool trayAvailable);

    /// Whether a tray gave the item's window a size no one can see or click (a tray host that
    /// embeds it while it is still starting leaves it one pixel wide): it is docked again then.
    static bool isCrushed(QSize size);
    /// How often the item is docked again before the tray's size is taken as it is.
    static constexpr int maximumRedocks = 3;

    /// "Open TAV": ends a silent launch, brings the window up, and once it is up the runtime state
    /// is refreshed, so access granted while the window was closed shows at once.
    void openMainWindow();
    /// "Quit TAV".
    static void quit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Follows the size the tray gives the item's window, when the item has one of its own.
    void watchTrayWindow();

    TAVWindowLifecycleCoordinator& m_coordinator;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_openAction = nullptr;
    QAction* m_quitAction = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QPointer<QWidget> m_trayWindow;
    int m_redocks = 0;
};

} // namespace tav
