#pragma once
// The application's own top-level widgets as the window lifecycle sees them. Qt
// keeps a closed window as a hidden widget, so the host remembers which windows
// were closed: those are not open windows until the application opens them again.

#include "TAV/shell/TAVWindowLifecycleCoordinator.h"

namespace tav {

class TAVApplicationWindowHost final : public TAVWindowHost {
public:
    /// Top-level windows and dialogs in Qt's order; menus, tooltips and closed windows left out.
    QList<QWidget*> windows() const override;
    void bringToFront(QWidget* window) override;
    void orderOut(QWidget* window) override;

    /// The window is closing: it no longer counts as open.
    void noteClosed(QWidget* window);
    /// The application opens the window again.
    void noteOpened(QWidget* window);

private:
    bool isClosed(const QWidget* window) const;

    QList<QPointer<QWidget>> m_closed;
};

} // namespace tav
