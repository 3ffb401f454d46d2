#pragma once
// What the shortcut recorder asks of the view that shows it: its window, the
// keyboard focus (the recorder records exactly while it has it) and redraws.
// The widget is the host in the application; tests use a fake.

#include <QList>
#include <QRectF>

#include <optional>

namespace tav {

class ShortcutRecorderHost {
public:
    virtual ~ShortcutRecorderHost() = default;

    virtual bool hasWindow() const = 0;
    /// Whether the recorder is its window's first responder.
    virtual bool isFirstResponder() const = 0;
    /// Asks the window to make the recorder first responder; the window then asks the recorder's
    /// becomeFirstResponder and takes the answer.
    virtual void makeFirstResponder() = 0;
    /// Asks the window to make no view first responder; the recorder then resigns.
    virtual void makeNoFirstResponder() = 0;
    /// The window's frame in global coordinates; absent without a window.
    virtual std::optional<QRectF> windowFrame() const = 0;
    /// The frames of TAV's own popup menus open now, in global coordinates.
    virtual QList<QRectF> openPopupFrames() const = 0;
    virtual void redraw() = 0;
};

} // namespace tav
