#pragma once
// The key codes that have a meaning of their own in TAV: in the rules of the
// data model, in the engine and in the platform layer. They are the macOS
// virtual key codes the data files store (A is 0, § is 10, Return is 36, ...),
// whatever keyboard the desktop reports them from.

#include <QtGlobal>

namespace tav::platform::KeyCodes {

inline constexpr qint64 a = 0;
inline constexpr qint64 section = 10;
inline constexpr qint64 returnKey = 36;
inline constexpr qint64 tab = 48;
inline constexpr qint64 space = 49;
inline constexpr qint64 deleteKey = 51;
inline constexpr qint64 escape = 53;
inline constexpr qint64 rightCommand = 54;
inline constexpr qint64 command = 55;
inline constexpr qint64 shift = 56;
inline constexpr qint64 capsLock = 57;
inline constexpr qint64 option = 58;
inline constexpr qint64 control = 59;
inline constexpr qint64 rightShift = 60;
inline constexpr qint64 rightOption = 61;
inline constexpr qint64 rightControl = 62;
inline constexpr qint64 function = 63;
inline constexpr qint64 downArrow = 125;

} // namespace tav::platform::KeyCodes
