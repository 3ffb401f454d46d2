/*
 * Translates a Qt key to the key code the application stores, by looking it up in a fixed table
 * that is built on the first call and shared by later ones. Several Qt keys may lead to one code,
 * so the table cannot simply be reversed.
 */
#include "platform/linux/QtKeyCodes.h"

#include "platform/KeyCodes.h"

#include <Qt>

#include <QHash>

namespace tav::platform::linuxinput {

// Expects the bare key without modifier bits. Qt names keys by what they produce, so Key_1 gives
// 18, while Key_Exclam, which Shift+1 gives on a US layout, is not listed and gives nullopt.
std::optional<qint64> storedKeyCodeOfQtKey(int qtKey)
{
    // A local static is initialised once, with concurrent first callers waiting for it, and is
    // const afterwards, so lookups need no lock.
    static const QHash<int, qint64> table = [] {
        // The codes follow no order that could be computed: 5 is 23 but 6 is 22. Return and the
        // keypad's Enter are separate Qt keys with separate codes, whereas keypad digits share
        // Key_0 to Key_9 with the main row and get the same codes. Qt also reports one Key_Shift
        // for both sides, so a right Shift cannot be told apart here.
        const std::pair<int, qint64> pairs[] = {
            {Qt::Key_A, KeyCodes::a},
            {Qt::Key_S, 1},
            {Qt::Key_D, 2},
            {Qt::Key_F, 3},
            {Qt::Key_H, 4},
            {Qt::Key_G, 5},
            {Qt::Key_Z, 6},
            {Qt::Key_X, 7},
            {Qt::Key_C, 8},
            {Qt::Key_V, 9},
            // The key left of 1 is §, whatever its layout prints on it (see LinuxKeyCodes).
            {Qt::Key_section, KeyCodes::section},
            {Qt::Key_QuoteLeft, KeyCodes::section},
            {Qt::Key_B, 11},
            {Qt::Key_Q, 12},
            {Qt::Key_W, 13},
            {Qt::Key_E, 14},
            {Qt::Key_R, 15},
            {Qt::Key_Y, 16},
            {Qt::Key_T, 17},
            {Qt::Key_1, 18},
            {Qt::Key_2, 19},
            {Qt::Key_3, 20},
            {Qt::Key_4, 21},
            {Qt::Key_6, 22},
            {Qt::Key_5, 23},
            {Qt::Key_Equal, 24},
            {Qt::Key_9, 25},
            {Qt::Key_7, 26},
            {Qt::Key_Minus, 27},
            {Qt::Key_8, 28},
            {Qt::Key_0, 29},
            {Qt::Key_BracketRight, 30},
            {Qt::Key_O, 31},
            {Qt::Key_U, 32},
            {Qt::Key_BracketLeft, 33},
            {Qt::Key_I, 34},
            {Qt::Key_P, 35},
            {Qt::Key_Return, KeyCodes::returnKey},
            {Qt::Key_L, 37},
            {Qt::Key_J, 38},
            {Qt::Key_Apostrophe, 39},
            {Qt::Key_K, 40},
            {Qt::Key_Semicolon, 41},
            {Qt::Key_Backslash, 42},
            {Qt::Key_Comma, 43},
            {Qt::Key_Slash, 44},
            {Qt::Key_N, 45},
            {Qt::Key_M, 46},
            {Qt::Key_Period, 47},
            {Qt::Key_Tab, KeyCodes::tab},
            {Qt::Key_Space, KeyCodes::space},
            {Qt::Key_Backspace, KeyCodes::deleteKey},
            {Qt::Key_Escape, KeyCodes::escape},
            // Ctrl is the stored Command and Super the stored Control, as in LinuxKeyCodes.
            {Qt::Key_Meta, KeyCodes::control},
            {Qt::Key_Super_L, KeyCodes::control},
            {Qt::Key_Super_R, KeyCodes::rightControl},
            {Qt::Key_Shift, KeyCodes::shift},
            {Qt::Key_CapsLock, KeyCodes::capsLock},
            {Qt::Key_Alt, KeyCodes::option},
            {Qt::Key_AltGr, KeyCodes::rightOption},
            {Qt::Key_Control, KeyCodes::command},
            {Qt::Key_F17, 64},
            {Qt::Key_NumLock, 71},
            {Qt::Key_Enter, 76},
            {Qt::Key_F18, 79},
            {Qt::Key_F19, 80},
            {Qt::Key_F20, 90},
            {Qt::Key_F5, 96},
            {Qt::Key_F6, 97},
            {Qt::Key_F7, 98},
            {Qt::Key_F3, 99},
            {Qt::Key_F8, 100},
            {Qt::Key_F9, 101},
            {Qt::Key_F11, 103},
            {Qt::Key_F13, 105},
            {Qt::Key_F16, 106},
            {Qt::Key_F14, 107},
            {Qt::Key_F10, 109},
            {Qt::Key_F12, 111},
            {Qt::Key_F15, 113},
            {Qt::Key_Insert, 114},
            {Qt::Key_Home, 115},
            {Qt::Key_PageUp, 116},
            {Qt::Key_Delete, 117},
            {Qt::Key_F4, 118},
            {Qt::Key_End, 119},
            {Qt::Key_F2, 120},
            {Qt::Key_PageDown, 121},
            {Qt::Key_F1, 122},
            {Qt::Key_Left, 123},
            {Qt::Key_Right, 124},
            {Qt::Key_Down, KeyCodes::downArrow},
            {Qt::Key_Up, 126},
        };
        // insert() replaces an existing entry, so if a Qt key were listed twice the later line
        // would win.
        QHash<int, qint64> t;
        for (const auto& [key, code] : pairs)
            t.insert(key, code);
        return t;
    }();
    // Looked up by iterator because value() would return 0 for an unlisted key, which could pass
    // for a real code.
    const auto it = table.constFind(qtKey);
    return it == table.constEnd() ? std::nullopt : std::optional<qint64>(*it);
}

} // namespace tav::platform::linuxinput
