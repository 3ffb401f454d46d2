/*
 * Lists the application's open top-level widgets and shows or hides them on request. Windows
 * reported closed are remembered in a list of guarded pointers that windows() consults, and stay
 * left out until noteOpened() strikes them off.
 */
#include "TAV/shell/TAVApplicationWindowHost.h"

#include <QApplication>

namespace tav {

QList<QWidget*> TAVApplicationWindowHost::windows() const
{
    QList<QWidget*> open;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        switch (widget->windowType()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Sheet:
        case Qt::Drawer:
        case Qt::Tool:
            if (!isClosed(widget))
                open.append(widget);
            break;
        default:
            break;
        }
    }
    return open;
}

void TAVApplicationWindowHost::bringToFront(QWidget* window)
{
    if (!window)
        return;
    // Only the minimised bit is cleared, so a window that was also maximised comes back maximised.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void TAVApplicationWindowHost::orderOut(QWidget* window)
{
    if (window)
        window->hide();
}

void TAVApplicationWindowHost::noteClosed(QWidget* window)
{
    // A QPointer turns null when its widget is destroyed; clearing those entries keeps the list
    // from growing with every deleted window.
    m_closed.removeAll(nullptr);
    if (window && !isClosed(window))
        m_closed.append(window);
}

void TAVApplicationWindowHost::noteOpened(QWidget* window)
{
    m_closed.removeAll(window);
    m_closed.removeAll(nullptr);
}

bool TAVApplicationWindowHost::isClosed(const QWidget* window) const
{
    for (const QPointer<QWidget>& closed : m_closed) {
        if (closed == window)
            return true;
    }
    return false;
}

} // namespace tav
