/*
 * Paints a card surface and keeps a separate shadow widget in step with it. Changes of place,
 * size, parent, visibility or stacking reach event, which calls followGeometry to create, move,
 * restack, show or drop the shadow. The shadow refers back to its card for geometry and surface,
 * so the card deletes it before it goes.
 */
#include "TAV/windows/look/SurfaceFrame.h"

#include <QEvent>
#include <QPainter>

namespace tav {

namespace {

/// Paints the card's shadow in the parent, outside the card's own rectangle.
class SurfaceShadow final : public QWidget {
public:
    SurfaceShadow(const SurfaceFrame& card, QWidget* parent)
        : QWidget(parent)
        , m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // From the parent's coordinates to this widget's: a card at (100, 50) with the shadow
        // widget at (70, 29) is painted at (30, 21).
        const QRectF card = QRectF(m_card.geometry()).translated(-QPointF(pos()));
        m_card.surface().paintShadow(painter, card);
    }

private:
    const SurfaceFrame& m_card;
};

} // namespace

SurfaceFrame::SurfaceFrame(TAVSurfaceModifier surface, QWidget* parent)
    : QWidget(parent)
    , m_surface(surface)
{
    setAttribute(Qt::WA_NoSystemBackground);
    followGeometry();
}

SurfaceFrame::~SurfaceFrame()
{
    // The parent owns the shadow too and may have deleted it already; the QPointer is then null.
    delete m_shadow;
}

void SurfaceFrame::setSurface(const TAVSurfaceModifier& surface)
{
    if (surface == m_surface)
        return;
    m_surface = surface;
    // Another surface may have other shadow margins. The updates below are still needed, since the
    // geometry may stay the same.
    followGeometry();
    if (m_shadow)
        m_shadow->update();
    update();
}

void SurfaceFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_surface.paintSurface(painter, QRectF(rect()));
}

bool SurfaceFrame::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ZOrderChange:
        followGeometry();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void SurfaceFrame::followGeometry()
{
    QWidget* parent = parentWidget();
    if (!parent || isWindow()) {
        delete m_shadow;
        return;
    }
    // After this delete the QPointer is null, so the next check makes a shadow in the new parent.
    if (m_shadow && m_shadow->parentWidget() != parent)
        delete m_shadow;
    if (!m_shadow)
        m_shadow = new SurfaceShadow(*this, parent);
    const QMarginsF margins = m_surface.shadowMargins();
    m_shadow->setGeometry(geometry().marginsAdded(margins.toMargins()));
    m_shadow->stackUnder(this);
    m_shadow->setVisible(isVisibleTo(parent));
}

} // namespace tav
