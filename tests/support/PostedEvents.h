#pragma once
// What TAV posted on the virtual desktop, in the test notation and as times,
// for the tests of the synthetic output.

#include "platform/sim/InputScript.h"
#include "platform/sim/Keys.h"
#include "platform/sim/VirtualDesktop.h"

#include <cmath>

namespace tav::test {

/// The key code of a name of the test notation ("k", "cmd", "space").
inline qint64 key(const char* name)
{
    return *sim::keyCodeForName(QString::fromLatin1(name));
}

/// Every posted event in the test notation ("+cmd +k -k -cmd").
inline QString postedText(sim::VirtualDesktop& desktop)
{
    QList<platform::InputEvent> events;
    for (const auto& posted : desktop.input().postedEvents())
        events.append(posted.event);
    return sim::describeEvents(events);
}

/// Milliseconds (to 0.1 ms) from `origin`, virtual uptime in seconds, to each posted event.
inline QList<double> postedOffsetsMilliseconds(sim::VirtualDesktop& desktop, double origin)
{
    QList<double> offsets;
    for (const auto& posted : desktop.input().postedEvents())
        offsets.append(std::round((double(posted.postedAt) / 1e9 - origin) * 1e4) / 10);
    return offsets;
}

} // namespace tav::test
