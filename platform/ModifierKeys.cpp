/*
 * Both functions scan one constant table: one finds the row of a key code, the other gathers the
 * device bits of the rows that share a flag, so either key of a pair can be judged. Rows live as
 * long as the program, so a returned pointer stays valid.
 */
#include "platform/ModifierKeys.h"

#include "platform/InputEvent.h"

namespace tav::platform {

namespace {

constexpr ModifierKey modifierKeys[] = {
    {KeyCodes::rightCommand, EventFlag::command, EventFlag::rightCommandKey},
    {KeyCodes::command, EventFlag::command, EventFlag::leftCommandKey},
    {KeyCodes::shift, EventFlag::shift, EventFlag::leftShiftKey},
    {KeyCodes::option, EventFlag::option, EventFlag::leftOptionKey},
    {KeyCodes::control, EventFlag::control, EventFlag::leftControlKey},
    {KeyCodes::rightShift, EventFlag::shift, EventFlag::rightShiftKey},
    {KeyCodes::rightOption, EventFlag::option, EventFlag::rightOptionKey},
    {KeyCodes::rightControl, EventFlag::control, EventFlag::rightControlKey},
    {KeyCodes::function, EventFlag::function, 0},
};

} // namespace

const ModifierKey* modifierKey(qint64 keyCode)
{
    for (const auto& key : modifierKeys)
        if (key.keyCode == keyCode)
            return &key;
    return nullptr;
}

bool isModifierKeyDown(const ModifierKey& key, quint64 flags)
{
    quint64 pairBits = 0;
    for (const auto& other : modifierKeys)
        if (other.flag == key.flag)
            pairBits |= other.deviceBit;
    // With flags 0x20004 the shift pair bits are 0x6, so left shift (0x2) is up although the
    // shared flag is set. Fn has no device bit and falls through to its flag.
    if ((flags & pairBits) != 0)
        return (flags & key.deviceBit) != 0;
    return (flags & key.flag) != 0;
}

} // namespace tav::platform
