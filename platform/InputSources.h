#pragma once
// Keyboard input sources (layouts and input methods). Main thread only.

#include <QList>
#include <QString>

#include <optional>

namespace tav::platform {

struct KeyboardInputSource {
    /// Absent when the source reports no identifier.
    std::optional<QString> identifier;

    bool operator==(const KeyboardInputSource&) const = default;
};

class InputSources {
public:
    virtual ~InputSources() = default;

    /// The enabled, selectable keyboard sources in the system's order; absent when the list
    /// cannot be read.
    virtual std::optional<QList<KeyboardInputSource>> enabledKeyboardSources() const = 0;
    virtual std::optional<QString> currentKeyboardSourceIdentifier() const = 0;
    /// Selects the enabled source with that identifier; false when the system reports an error.
    virtual bool selectKeyboardSource(const QString& identifier) = 0;
};

} // namespace tav::platform
