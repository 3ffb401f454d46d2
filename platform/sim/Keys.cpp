/*
 * Holds the name table of the virtual keyboard and the rules by which a list of held keys follows
 * modifier events. Names and codes are looked up in the same table by linear search in both
 * directions, with "k" and a number as the form for codes that have no name. The modifier
 * functions edit a list owned by the caller and keep no state; applyModifierChange() ends by
 * calling releaseModifierKeys(), so press and release follow one rule.
 */
#include "platform/sim/Keys.h"

#include "platform/InputEvent.h"

namespace tav::sim {

namespace {

using namespace platform;

struct NamedKey {
    const char* name;
    qint64 keyCode;
};

// The US layout's key codes; the first name of a code is the one keyName() gives.
constexpr NamedKey namedKeys[] = {
    {"a", 0},
    {"s", 1},
    {"d", 2},
    {"f", 3},
    {"h", 4},
    {"g", 5},
    {"z", 6},
    {"x", 7},
    {"c", 8},
    {"v", 9},
    {"§", 10},
    {"section", 10},
    {"b", 11},
    {"q", 12},
    {"w", 13},
    {"e", 14},
    {"r", 15},
    {"y", 16},
    {"t", 17},
    {"1", 18},
    {"2", 19},
    {"3", 20},
    {"4", 21},
    {"6", 22},
    {"5", 23},
    {"=", 24},
    {"9", 25},
    {"7", 26},
    {"minus", 27},
    {"8", 28},
    {"0", 29},
    {"]", 30},
    {"o", 31},
    {"u", 32},
    {"[", 33},
    {"i", 34},
    {"p", 35},
    {"return", 36},
    {"l", 37},
    {"j", 38},
    {"'", 39},
    {"k", 40},
    {";", 41},
    {"\\", 42},
    {",", 43},
    {"/", 44},
    {"n", 45},
    {"m", 46},
    {".", 47},
    {"tab", 48},
    {"space", 49},
    {"`", 50},
    {"delete", 51},
    {"esc", 53},
    {"rcmd", 54},
    {"cmd", 55},
    {"shift", 56},
    {"caps", 57},
    {"opt", 58},
    {"ctrl", 59},
    {"rshift", 60},
    {"ropt", 61},
    {"rctrl", 62},
    {"fn", 63},
    {"f17", 64},
    {"f18", 79},
    {"f19", 80},
    {"f20", 90},
    {"f5", 96},
    {"f6", 97},
    {"f7", 98},
    {"f3", 99},
    {"f8", 100},
    {"f9", 101},
    {"f11", 103},
    {"f13", 105},
    {"f16", 106},
    {"f14", 107},
    {"f10", 109},
    {"f12", 111},
    {"f15", 113},
    {"help", 114},
    {"home", 115},
    {"pgup", 116},
    {"fdelete", 117},
    {"f4", 118},
    {"end", 119},
    {"f2", 120},
    {"pgdn", 121},
    {"f1", 122},
    {"left", 123},
    {"right", 124},
    {"down", 125},
    {"up", 126},
};

} // namespace

void releaseModifierKeys(QList<qint64>& down, qint64 keyCode, quint64 flags)
{
    const ModifierKey* key = modifierKey(keyCode);
    if (!key)
        return;
    // Handles one key of a pair going up while the other stays held: the shared flag is still set,
    // so only this key leaves the list.
    if (!isModifierKeyDown(*key, flags))
        down.removeAll(keyCode);
    // With the flag clear, no key of the pair can count as held. If "cmd" and "rcmd" are both
    // listed and an event of either clears their flag, both go, even though only one was named.
    if ((flags & key->flag) == 0)
        down.removeIf([key](qint64 code) {
            const ModifierKey* other = modifierKey(code);
            return other && other->flag == key->flag;
        });
}

void applyModifierChange(QList<qint64>& down, qint64 keyCode, quint64 flags)
{
    const ModifierKey* key = modifierKey(keyCode);
    // The contains() check keeps a repeated event from listing the key twice.
    if (key && isModifierKeyDown(*key, flags) && !down.contains(keyCode))
        down.append(keyCode);
    releaseModifierKeys(down, keyCode, flags);
}

std::optional<qint64> keyCodeForName(QStringView name)
{
    // The table is UTF-8 and "§" takes two bytes there, so each name is decoded before the
    // comparison. Case matters: "A" is unknown.
    for (const auto& key : namedKeys)
        if (name == QString::fromUtf8(key.name))
            return key.keyCode;
    // The size check leaves the plain "k" to the table. The digit check refuses "k+5", and codes
    // end at 65535.
    if (name.size() > 1 && name.front() == u'k') {
        bool ok = false;
        const qint64 code = name.mid(1).toLongLong(&ok);
        if (ok && code >= 0 && code <= 0xFFFF && name.mid(1).front().isDigit())
            return code;
    }
    return std::nullopt;
}

QString keyName(qint64 keyCode)
{
    // Code 10 stands in the table twice and comes back as "§", the earlier entry. Code 52 is not
    // listed and comes back as "k52", which keyCodeForName() reads again.
    for (const auto& key : namedKeys)
        if (key.keyCode == keyCode)
            return QString::fromUtf8(key.name);
    return QStringLiteral("k%1").arg(keyCode);
}

} // namespace tav::sim
