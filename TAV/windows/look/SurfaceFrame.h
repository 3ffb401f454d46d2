#pragma once
// A card: a widget that draws the card surface behind its children. Its shadow
// is drawn by a companion widget stacked just under it in the same parent, so the
// card's own geometry is the card itself and it sits in layouts like any widget.

#include "TAV/windows/look/TAVSurfaceModifier.h"

#include <QPointer>
#include <QWidget>

namespace tav {

class SurfaceFrame : public QWidget {
    Q_OBJECT
public:
    explicit SurfaceFrame(TAVSurfaceModifier surface, QWidget* parent = nullptr);
    ~SurfaceFrame() override;

    const TAVSurfaceModifier& surface() const { return m_surface; }
    void setSurface(const TAVSurfaceModifier& surface);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void followGeometry();

    TAVSurfaceModifier m_surface;
    /// Lives in the card's parent; absent while the card has none.
    QPointer<QWidget> m_shadow;
};

} // namespace tav
