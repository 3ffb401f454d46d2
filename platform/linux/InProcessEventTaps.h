#pragma once
// Event taps over TAV's own windows: an application event filter that turns
// the key, modifier, mouse-button and wheel events reaching TAV's windows into
// the platform's event records and swallows what a tap swallows. It serves the
// recorder where no global tap is available; it never sees other applications'
// input. Its taps attach to the main queue only.

#include "platform/EventTap.h"
#include "platform/TapChain.h"

#include <QObject>
#include <QPointF>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

class QEvent;

namespace tav::platform {

/// Qt's input events as event records, with the modifier keys held as this translator saw them.
class QtInputTranslator {
public:
    /// Absent for events of other types and for keys without a stored code.
    std::optional<InputEvent> translate(const QEvent& event);
    /// The flags word of the modifier keys held now.
    quint64 flags() const;

private:
    QSet<qint64> m_heldModifierKeys;
    /// Eighths of a degree not yet a whole line.
    int m_verticalRemainder = 0;
    int m_horizontalRemainder = 0;
};

class InProcessEventTaps final : public QObject, public EventTaps {
    Q_OBJECT
public:
    /// Watches the application's events from now on.
    InProcessEventTaps();
    ~InProcessEventTaps() override;

    std::unique_ptr<EventTap> createSessionTap(
        TapPlacement placement, EventTypeMask mask, EventTapCallback callback) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool anyEnabled(InputEventType type) const;

    std::shared_ptr<TapChain> m_taps;
    QtInputTranslator m_translator;
};

} // namespace tav::platform
