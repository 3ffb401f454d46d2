#pragma once
// The one translation between Linux input codes (linux/input-event-codes.h) and
// the stored codes of the data files: key codes (A is 0, § is 10, Return 36, …)
// and mouse button numbers (left 0, right 1, middle 2, …). Both directions read
// the same table, and every Linux input path (the evdev backend, the recorder's
// in-process tap) goes through it.

#include <QtGlobal>

#include <optional>

namespace tav::platform::linuxinput {

/// The stored key code of a Linux key code; absent for keys with none (media keys, Print, …).
std::optional<qint64> storedKeyCode(quint16 linuxKeyCode);
/// The Linux key code of a stored key code; absent when no Linux key has it.
std::optional<quint16> linuxKeyCode(qint64 storedKeyCode);

/// The button number of a Linux mouse button code (BTN_LEFT 0 … BTN_TASK 7); absent for other codes.
std::optional<qint64> mouseButtonNumber(quint16 linuxButtonCode);
/// The Linux code of a button number; absent beyond the eight mouse buttons.
std::optional<quint16> linuxButtonCode(qint64 buttonNumber);

} // namespace tav::platform::linuxinput
