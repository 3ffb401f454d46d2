#pragma once
// The virtual keyboard: which keys are modifier keys and the flag bits each
// sets, and the key names of the test notation.

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tav::sim {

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
/// Lets go of what a flags-changed event of `keyCode` with `flags` releases in `down`: the key itself
/// when the event leaves it up, and the other key of its pair as well when the event clears the
/// pair's flag (applications and the session know one Command, not a left and a right one).
void releaseModifierKeys(QList<qint64>& down, qint64 keyCode, quint64 flags);
/// Applies a flags-changed event to `down`: its key is added when the event leaves it down (once),
/// then whatever the event releases goes.
void applyModifierChange(QList<qint64>& down, qint64 keyCode, quint64 flags);

/// The key code of a name of the notation ("a", "space", "cmd", "k42"); absent when unknown.
std::optional<qint64> keyCodeForName(QStringView name);
/// The notation's name of a key code ("k42" for a key without a name).
QString keyName(qint64 keyCode);

} // namespace tav::sim
