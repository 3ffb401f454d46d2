#pragma once
// Which keys are modifier keys, the flag bits each sets, and whether a flags word
// leaves one of them down: the one table the virtual keyboard and the Linux
// input backend share.

#include <QtGlobal>

namespace tav::platform {

struct ModifierKey {
    qint64 keyCode;
    /// The device-independent flag (shift, control, option, command or function).
    quint64 flag;
    /// Which key of a left/right pair is down; 0 for Fn.
    quint64 deviceBit;
};

/// The modifier key with that key code (caps lock is not one: it toggles); null for other keys.
const ModifierKey* modifierKey(qint64 keyCode);
/// Whether a flags-changed event with `flags` leaves that key down. Hardware events say which key
/// of a left/right pair is down; synthetic ones carry only the shared flag.
bool isModifierKeyDown(const ModifierKey& key, quint64 flags);

} // namespace tav::platform
