#pragma once
// The virtual keyboard: how applications and the session follow modifier keys,
// and the key names of the test notation.

#include "platform/ModifierKeys.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tav::sim {

using platform::isModifierKeyDown;
using platform::ModifierKey;
using platform::modifierKey;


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
