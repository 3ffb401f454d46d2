#pragma once
// A small notation for what a test types and what an application received,
// so engine tests read as input script → expected output.
//
// Input steps, separated by spaces:
//   +key -key key      press, release, press and release (a, 1, §, space, return, tab, delete,
//                      esc, left, right, up, down, home, end, pgup, pgdn, fdelete, f1…f20, cmd,
//                      rcmd, shift, rshift, opt, ropt, ctrl, rctrl, fn, caps, or k<code>)
//   +mouseN -mouseN mouseN   mouse button N (0 left, 1 right, 2 middle, …)
//   @x,y               move the pointer there (a drag while a button is held)
//   wheel:V  wheel:V,H  hwheel:H   one wheel tick of whole lines (positive up, positive left)
//   swipe:up|down|left|right       a trackpad swipe of 60 points with its momentum tail
//   250ms 1.5s         let virtual time pass
// Output: +a (down) *a (repeat) -a (up); +cmd -cmd (a modifier key down or up); caps; +mouse0
// -mouse0 drag0; wheel:V,H (lines); scroll:V,H and momentum:V,H (points of a continuous gesture).

#include "platform/InputEvent.h"
#include "platform/sim/VirtualInput.h"

#include <QList>
#include <QString>

namespace tav::sim {

class InputScript {
public:
    struct Step {
        enum class Kind { press, release, tap, mousePress, mouseRelease, click, pointer, wheel, swipe, wait };
        Kind kind = Kind::wait;
        qint64 code = 0;
        QPointF point;
        qint64 lines = 0;
        qint64 horizontalLines = 0;
        TrackpadSwipe swipe;
        double seconds = 0;
    };

    /// Throws std::invalid_argument naming the first step that cannot be read.
    static InputScript parse(const QString& text);

    const QList<Step>& steps() const { return m_steps; }

private:
    QList<Step> m_steps;
};

/// The events in the output notation, separated by spaces.
QString describeEvents(const QList<platform::InputEvent>& events);

} // namespace tav::sim
