#pragma once
// The stored key code (A is 0, § is 10, Return 36, …) of a Qt key, for key
// events that carry no native scan code (the offscreen platform). Where a scan
// code is given, LinuxKeyCodes translates it instead.

#include <QtGlobal>

#include <optional>

namespace tav::platform::linuxinput {

/// Absent for keys without a stored code. Qt keys do not tell left from right: the left key's code.
std::optional<qint64> storedKeyCodeOfQtKey(int qtKey);

} // namespace tav::platform::linuxinput
