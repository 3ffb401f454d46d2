#include "platform/linux/LinuxKeyCodes.h"

#include "platform/InputEvent.h"

#include <linux/input-event-codes.h>

#include <array>

namespace tav::platform::linuxinput {

namespace {

struct KeyPair {
    quint16 linuxCode;
    qint64 storedCode;
};

// Positions follow the USB HID usages both systems start from, with two exceptions so the stored
// files keep their meaning. The key left of 1 (KEY_GRAVE, also on Nordic keyboards, whose driver
// swaps it with the extra ISO key) is § 10, the key "§ as Hyper" means; the extra ISO key beside
// left Shift (KEY_102ND) is the grave key 50. The stored Command is the primary shortcut modifier
// (⌘C copies), which on Linux is Ctrl; the stored Control is then Super. Insert is Help.
constexpr KeyPair keyPairs[] = {
    {KEY_A, KeyCodes::a},
    {KEY_S, 1},
    {KEY_D, 2},
    {KEY_F, 3},
    {KEY_H, 4},
    {KEY_G, 5},
    {KEY_Z, 6},
    {KEY_X, 7},
    {KEY_C, 8},
    {KEY_V, 9},
    {KEY_GRAVE, KeyCodes::section},
    {KEY_B, 11},
    {KEY_Q, 12},
    {KEY_W, 13},
    {KEY_E, 14},
    {KEY_R, 15},
    {KEY_Y, 16},
    {KEY_T, 17},
    {KEY_1, 18},
    {KEY_2, 19},
    {KEY_3, 20},
    {KEY_4, 21},
    {KEY_6, 22},
    {KEY_5, 23},
    {KEY_EQUAL, 24},
    {KEY_9, 25},
    {KEY_7, 26},
    {KEY_MINUS, 27},
    {KEY_8, 28},
    {KEY_0, 29},
    {KEY_RIGHTBRACE, 30},
    {KEY_O, 31},
    {KEY_U, 32},
    {KEY_LEFTBRACE, 33},
    {KEY_I, 34},
    {KEY_P, 35},
    {KEY_ENTER, KeyCodes::returnKey},
    {KEY_L, 37},
    {KEY_J, 38},
    {KEY_APOSTROPHE, 39},
    {KEY_K, 40},
    {KEY_SEMICOLON, 41},
    {KEY_BACKSLASH, 42},
    {KEY_COMMA, 43},
    {KEY_SLASH, 44},
    {KEY_N, 45},
    {KEY_M, 46},
    {KEY_DOT, 47},
    {KEY_TAB, KeyCodes::tab},
    {KEY_SPACE, KeyCodes::space},
    {KEY_102ND, 50},
    {KEY_BACKSPACE, KeyCodes::deleteKey},
    {KEY_ESC, KeyCodes::escape},
    {KEY_RIGHTCTRL, KeyCodes::rightCommand},
    {KEY_LEFTCTRL, KeyCodes::command},
    {KEY_LEFTSHIFT, KeyCodes::shift},
    {KEY_CAPSLOCK, KeyCodes::capsLock},
    {KEY_LEFTALT, KeyCodes::option},
    {KEY_LEFTMETA, KeyCodes::control},
    {KEY_RIGHTSHIFT, KeyCodes::rightShift},
    {KEY_RIGHTALT, KeyCodes::rightOption},
    {KEY_RIGHTMETA, KeyCodes::rightControl},
    {KEY_FN, KeyCodes::function},
    {KEY_F17, 64},
    {KEY_KPDOT, 65},
    {KEY_KPASTERISK, 67},
    {KEY_KPPLUS, 69},
    {KEY_NUMLOCK, 71},
    {KEY_VOLUMEUP, 72},
    {KEY_VOLUMEDOWN, 73},
    {KEY_MUTE, 74},
    {KEY_KPSLASH, 75},
    {KEY_KPENTER, 76},
    {KEY_KPMINUS, 78},
    {KEY_F18, 79},
    {KEY_F19, 80},
    {KEY_KPEQUAL, 81},
    {KEY_KP0, 82},
    {KEY_KP1, 83},
    {KEY_KP2, 84},
    {KEY_KP3, 85},
    {KEY_KP4, 86},
    {KEY_KP5, 87},
    {KEY_KP6, 88},
    {KEY_KP7, 89},
    {KEY_F20, 90},
    {KEY_KP8, 91},
    {KEY_KP9, 92},
    {KEY_YEN, 93},
    {KEY_RO, 94},
    {KEY_KPJPCOMMA, 95},
    {KEY_F5, 96},
    {KEY_F6, 97},
    {KEY_F7, 98},
    {KEY_F3, 99},
    {KEY_F8, 100},
    {KEY_F9, 101},
    {KEY_HANJA, 102},
    {KEY_F11, 103},
    {KEY_HANGEUL, 104},
    {KEY_F13, 105},
    {KEY_F16, 106},
    {KEY_F14, 107},
    {KEY_F10, 109},
    {KEY_COMPOSE, 110},
    {KEY_F12, 111},
    {KEY_F15, 113},
    {KEY_INSERT, 114},
    {KEY_HOME, 115},
    {KEY_PAGEUP, 116},
    {KEY_DELETE, 117},
    {KEY_F4, 118},
    {KEY_END, 119},
    {KEY_F2, 120},
    {KEY_PAGEDOWN, 121},
    {KEY_F1, 122},
    {KEY_LEFT, 123},
    {KEY_RIGHT, 124},
    {KEY_DOWN, 125},
    {KEY_UP, 126},
};

constexpr qint16 none = -1;
constexpr std::size_t storedCodeCount = 128;

// Both directions as arrays indexed by code, filled from the one table above.
struct Lookup {
    std::array<qint16, KEY_CNT> stored{};
    std::array<qint16, storedCodeCount> linuxCodes{};

    constexpr Lookup()
    {
        stored.fill(none);
        linuxCodes.fill(none);
        for (const auto& pair : keyPairs) {
            stored[pair.linuxCode] = qint16(pair.storedCode);
            linuxCodes[std::size_t(pair.storedCode)] = qint16(pair.linuxCode);
        }
    }
};

constexpr Lookup lookup;

constexpr quint16 firstMouseButton = BTN_LEFT;
constexpr qint64 mouseButtonCount = BTN_TASK - BTN_LEFT + 1;

} // namespace

std::optional<qint64> storedKeyCode(quint16 linuxKeyCode)
{
    if (linuxKeyCode >= KEY_CNT || lookup.stored[linuxKeyCode] == none)
        return std::nullopt;
    return lookup.stored[linuxKeyCode];
}

std::optional<quint16> linuxKeyCode(qint64 storedKeyCode)
{
    if (storedKeyCode < 0 || storedKeyCode >= qint64(storedCodeCount)
        || lookup.linuxCodes[std::size_t(storedKeyCode)] == none)
        return std::nullopt;
    return quint16(lookup.linuxCodes[std::size_t(storedKeyCode)]);
}

std::optional<qint64> mouseButtonNumber(quint16 linuxButtonCode)
{
    if (linuxButtonCode < firstMouseButton || linuxButtonCode - firstMouseButton >= mouseButtonCount)
        return std::nullopt;
    return qint64(linuxButtonCode - firstMouseButton);
}

std::optional<quint16> linuxButtonCode(qint64 buttonNumber)
{
    if (buttonNumber < 0 || buttonNumber >= mouseButtonCount)
        return std::nullopt;
    return quint16(firstMouseButton + buttonNumber);
}

} // namespace tav::platform::linuxinput
