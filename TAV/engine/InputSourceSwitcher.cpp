#include "TAV/engine/InputSourceSwitcher.h"

#include <QStringList>

namespace tav {

bool selectNextKeyboardInputSource(platform::Scheduler& scheduler, platform::InputSources& inputSources)
{
    // The text-input-source calls work on the main thread only.
    if (!scheduler.mainQueue()->isCurrent())
        return false;
    const auto sources = inputSources.enabledKeyboardSources();
    if (!sources)
        return false;
    QStringList identifiers;
    for (const auto& source : *sources)
        if (source.identifier)
            identifiers.append(*source.identifier);
    if (identifiers.size() < 2)
        return false;
    const auto current = inputSources.currentKeyboardSourceIdentifier();
    if (!current)
        return false;
    // A current source missing from the list (indexOf -1) selects the first one.
    const qsizetype next = (identifiers.indexOf(*current) + 1) % identifiers.size();
    return inputSources.selectKeyboardSource(identifiers.at(next));
}

} // namespace tav
