/*
 * Builds the written and spoken texts for shortcut triggers, actions and hold settings. A
 * process-wide vocabulary decides whether keys appear as symbols or as words, and it is looked up
 * again whenever a text is built, so switching it affects later texts but not strings already
 * returned. Key names come from a chain of tables that ends in the bare key code. The overloads
 * that take an interpretation build on the plain ones and add what the trigger sends.
 */
#include "TAV/model/ShortcutDisplayText.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <span>

namespace tav {

namespace {

// One modifier's texts: symbol goes into written shortcuts, word into spoken ones. Both must be
// null-terminated, since they are converted without a length.
struct ModifierText {
    ShortcutModifiers modifier;
    const char16_t* symbol;
    const char16_t* word;
};

// Display order, whatever the order of pressing.
constexpr ModifierText modifierSymbols[] = {
    {ShortcutModifiers::function, u"fn", u"Function"},
    {ShortcutModifiers::control, u"⌃", u"Control"},
    {ShortcutModifiers::option, u"⌥", u"Option"},
    {ShortcutModifiers::shift, u"⇧", u"Shift"},
    {ShortcutModifiers::command, u"⌘", u"Command"},
};

// The keys a Linux keyboard has for the stored modifiers (Command is Ctrl, Control is Super), in
// the order Linux desktops write them.
constexpr ModifierText modifierWords[] = {
    {ShortcutModifiers::command, u"Ctrl", u"Control"},
    {ShortcutModifiers::option, u"Alt", u"Alt"},
    {ShortcutModifiers::shift, u"Shift", u"Shift"},
    {ShortcutModifiers::control, u"Super", u"Super"},
    {ShortcutModifiers::function, u"Fn", u"Function"},
};

// Holds only an address and starts at the macOS vocabulary, so it is never null. Being atomic, it
// can be read on one thread while another replaces it.
std::atomic<const platform::DesktopVocabulary*> chosenVocabulary{&platform::DesktopVocabulary::macOS()};

bool namesKeysInWords()
{
    return displayVocabulary().keyNames == platform::DesktopVocabulary::KeyNames::words;
}

// Both tables cover the same five modifiers. Their order is the order of the output, so reordering
// a table changes every text built from it. The span may be returned because the tables have
// static storage.
std::span<const ModifierText> modifierTexts()
{
    if (namesKeysInWords())
        return modifierWords;
    return modifierSymbols;
}

// Between modifiers and the key they go with: nothing between symbols, "+" between words.
QString keySeparator()
{
    return namesKeysInWords() ? QStringLiteral("+") : QString();
}

// Between the keys of a chord.
QString chordSeparator()
{
    return namesKeysInWords() ? QStringLiteral("+") : QStringLiteral(" + ");
}

// The modifiers in front of a key: "⌘⇧" or "Ctrl+Shift+"; empty without modifiers.
QString modifierPrefix(ShortcutModifiers modifiers)
{
    // The empty check avoids a leading "+" on a key without modifiers. Shift with Command gives
    // "⇧⌘" in symbols and "Ctrl+Shift+" in words, in table order either way.
    const QString text = symbolText(modifiers);
    return text.isEmpty() ? text : text + keySeparator();
}

// Where the Linux desktop names a key in words and the stored texts draw its symbol or use
// the other desktop's name.
// clang-format off
const char16_t* linuxNamedKey(qint64 code)
{
    // Must be asked before the general tables, which name some of these codes differently: 117 is
    // "Delete" here, while the spoken table uses that word for 51. A null result sends the caller
    // on to those tables.
    switch (code) {
    case 36: return u"Enter";
    case 51: return u"Backspace";
    case 71: return u"Num Lock";
    case 76: return u"Keypad Enter";
    case 114: return u"Insert";
    case 117: return u"Delete";
    default: return nullptr;
    }
}

// clang-format on

// clang-format off
const char16_t* namedKey(qint64 code)
{
    // Null means the code has no name, and keyDisplayName then writes the number instead.
    switch (code) {
    case 0: return u"A";
    case 1: return u"S";
    case 2: return u"D";
    case 3: return u"F";
    case 4: return u"H";
    case 5: return u"G";
    case 6: return u"Z";
    case 7: return u"X";
    case 8: return u"C";
    case 9: return u"V";
    case 10: return u"§";
    case 11: return u"B";
    case 12: return u"Q";
    case 13: return u"W";
    case 14: return u"E";
    case 15: return u"R";
    case 16: return u"Y";
    case 17: return u"T";
    case 18: return u"1";
    case 19: return u"2";
    case 20: return u"3";
    case 21: return u"4";
    case 22: return u"6";
    case 23: return u"5";
    case 24: return u"=";
    case 25: return u"9";
    case 26: return u"7";
    case 27: return u"\u2212"; // minus sign, not a hyphen
    case 28: return u"8";
    case 29: return u"0";
    case 30: return u"]";
    case 31: return u"O";
    case 32: return u"U";
    case 33: return u"[";
    case 34: return u"I";
    case 35: return u"P";
    case 36: return u"Return";
    case 37: return u"L";
    case 38: return u"J";
    case 39: return u"'";
    case 40: return u"K";
    case 41: return u";";
    case 42: return u"\\";
    case 43: return u",";
    case 44: return u"/";
    case 45: return u"N";
    case 46: return u"M";
    case 47: return u".";
    case 48: return u"Tab";
    case 49: return u"Space";
    case 50: return u"`";
    case 51: return u"⌫";
    case 53: return u"Esc";
    // Names are not unique: this one equals that of code 47, and 24 and 81 both give "=". Compare
    // key codes, not their texts.
    case 65: return u".";
    case 67: return u"*";
    case 69: return u"+";
    case 71: return u"Clear";
    case 75: return u"/";
    case 76: return u"⌅";
    case 78: return u"\u2212";
    case 81: return u"=";
    case 82: return u"0";
    case 83: return u"1";
    case 84: return u"2";
    case 85: return u"3";
    case 86: return u"4";
    case 87: return u"5";
    case 88: return u"6";
    case 89: return u"7";
    case 91: return u"8";
    case 92: return u"9";
    case 96: return u"F5";
    case 97: return u"F6";
    case 98: return u"F7";
    case 99: return u"F3";
    case 100: return u"F8";
    case 101: return u"F9";
    case 103: return u"F11";
    case 105: return u"F13";
    case 106: return u"F16";
    case 107: return u"F14";
    case 109: return u"F10";
    case 111: return u"F12";
    case 113: return u"F15";
    case 115: return u"Home";
    case 116: return u"Page Up";
    case 117: return u"⌦";
    case 118: return u"F4";
    case 119: return u"End";
    case 120: return u"F2";
    case 121: return u"Page Down";
    case 122: return u"F1";
    case 123: return u"←";
    case 124: return u"→";
    case 125: return u"↓";
    case 126: return u"↑";
    default: return nullptr;
    }
}

const char16_t* spokenKey(qint64 code)
{
    // Chiefly keys whose written name is a symbol or an abbreviation. A code missing here is
    // spoken by its written name, through the fallback in keySpokenName.
    switch (code) {
    case 10: return u"Section key";
    case 36: return u"Return";
    case 48: return u"Tab";
    case 49: return u"Space";
    case 51: return u"Delete";
    case 53: return u"Escape";
    case 117: return u"Forward Delete";
    case 123: return u"Left Arrow";
    case 124: return u"Right Arrow";
    case 125: return u"Down Arrow";
    case 126: return u"Up Arrow";
    default: return nullptr;
    }
}
// clang-format on

QString scrollDirectionText(ShortcutTrigger::ScrollDirection direction)
{
    switch (direction) {
    case ShortcutTrigger::ScrollDirection::up:
        return QStringLiteral("Scroll Up");
    case ShortcutTrigger::ScrollDirection::down:
        return QStringLiteral("Scroll Down");
    case ShortcutTrigger::ScrollDirection::left:
        return QStringLiteral("Scroll Left");
    case ShortcutTrigger::ScrollDirection::right:
        return QStringLiteral("Scroll Right");
    }
    // Reached only when the value matches none of the cases, and gives an empty string.
    return {};
}

// Buttons are numbered from 0 but shown from 1. Stored data may hold any integer,
// so the largest one must not overflow.
QString buttonOrdinal(qint64 button)
{
    // Signed overflow is undefined behaviour, so the largest value is incremented as unsigned:
    // 9223372036854775807 is shown as 9223372036854775808.
    if (button == std::numeric_limits<qint64>::max())
        return QString::number(quint64(button) + 1);
    return QString::number(button + 1);
}

QString notSet()
{
    return QStringLiteral("Not set");
}

QString unsupportedTrigger()
{
    return QStringLiteral("Unsupported trigger");
}

bool isWhole(double value)
{
    // The tolerance accepts values that floating-point arithmetic left slightly off a whole
    // number, on either side of it.
    return std::abs(value - std::round(value)) < 0.000001;
}

ShortcutTrigger hyperOutputTrigger(qint64 keyCode)
{
    // Wraps the key in an ordinary keyboard trigger, so the output side is formatted by the same
    // code as any other shortcut.
    return ShortcutTrigger::keyboard({keyCode}, ShortcutModifiers::hyper);
}

} // namespace

void setDisplayVocabulary(const platform::DesktopVocabulary& words)
{
    // Stores the address, not a copy, so the object passed in must outlive every later use of the
    // display functions.
    chosenVocabulary = &words;
}

const platform::DesktopVocabulary& displayVocabulary()
{
    return *chosenVocabulary.load();
}

// Table order decides the result, not the order in which modifiers were set. Command with Option
// gives "⌥⌘" in symbols and "Ctrl+Alt" in words; no modifiers gives an empty string.
QString symbolText(ShortcutModifiers modifiers)
{
    QStringList names;
    for (const ModifierText& m : modifierTexts()) {
        if (modifiers.contains(m.modifier))
            names.append(QString::fromUtf16(m.symbol));
    }
    return names.join(keySeparator());
}

// Returns a list instead of joined text so that accessibilityText can append keys and join
// everything with one separator. The Command modifier is spoken as "Command" with symbols but as
// "Control" with word names.
QStringList spokenNames(ShortcutModifiers modifiers)
{
    QStringList words;
    for (const ModifierText& m : modifierTexts()) {
        if (modifiers.contains(m.modifier))
            words.append(QString::fromUtf16(m.word));
    }
    return words;
}

// Tries the Linux names first when keys are named in words, then the shared table, then the
// number. Code 36 is "Enter" in words and "Return" otherwise; code 200 is in neither table and
// becomes "Key 200".
QString keyDisplayName(qint64 keyCode)
{
    if (namesKeysInWords()) {
        if (const char16_t* name = linuxNamedKey(keyCode))
            return QString::fromUtf16(name);
    }
    if (const char16_t* name = namedKey(keyCode))
        return QString::fromUtf16(name);
    return QStringLiteral("Key ") + QString::number(keyCode);
}

// Same chain as keyDisplayName with the spoken table put in the middle. Code 51 is spoken as
// "Backspace" when keys are named in words and as "Delete" otherwise, where its written form is
// "⌫".
QString keySpokenName(qint64 keyCode)
{
    // The Linux desktop's words are said as they are written.
    if (namesKeysInWords()) {
        if (const char16_t* name = linuxNamedKey(keyCode))
            return QString::fromUtf16(name);
    }
    if (const char16_t* name = spokenKey(keyCode))
        return QString::fromUtf16(name);
    return keyDisplayName(keyCode);
}

QString mouseButtonDisplayName(qint64 button)
{
    switch (button) {
    case 0:
        return QStringLiteral("Left Click");
    case 1:
        return QStringLiteral("Right Click");
    case 2:
        return QStringLiteral("Middle Click");
    default:
        // Button 3 reads "Mouse Button 4", following on from the three named buttons, which are 0
        // to 2.
        return QStringLiteral("Mouse Button ") + buttonOrdinal(button);
    }
}

QString mouseButtonSpokenName(qint64 button)
{
    switch (button) {
    case 0:
        return QStringLiteral("Left click");
    case 1:
        return QStringLiteral("Right click");
    case 2:
        return QStringLiteral("Middle click");
    default:
        return QStringLiteral("Mouse button ") + buttonOrdinal(button);
    }
}

QString displayText(const ShortcutTrigger& trigger)
{
    // The bare form, without a trailing separator, for the cases below where no key follows the
    // modifiers.
    const QString modifiers = symbolText(trigger.modifiers);
    switch (trigger.kind) {
    case ShortcutTrigger::Kind::keyboard: {
        const QList<qint64> codes = trigger.keyCodes();
        if (codes.isEmpty())
            return notSet();
        QStringList names;
        names.reserve(codes.size());
        for (qint64 code : codes)
            names.append(keyDisplayName(code));
        // The two separators differ with symbols: Command with codes 0 and 1 gives "⌘A + S", while
        // word names give "Ctrl+A+S".
        return modifierPrefix(trigger.modifiers) + names.join(chordSeparator());
    }
    case ShortcutTrigger::Kind::mouse:
        if (!trigger.mouseButton)
            return notSet();
        return modifierPrefix(trigger.modifiers) + mouseButtonDisplayName(*trigger.mouseButton);
    case ShortcutTrigger::Kind::modifiersOnly:
        // Without modifiers this is an empty string, not "Not set".
        return modifiers;
    case ShortcutTrigger::Kind::scroll: {
        if (!trigger.scrollDirection)
            return notSet();
        // With a key, the modifiers need their separator before it; without one, that separator
        // would be left dangling before the " + " added below. In words, Command with code 0 gives
        // "Ctrl+A + Scroll Up", and Command alone gives "Ctrl + Scroll Up".
        QString prefix = trigger.keyCode ? modifierPrefix(trigger.modifiers) : modifiers;
        if (trigger.keyCode)
            prefix += keyDisplayName(*trigger.keyCode);
        // A scroll with neither modifiers nor a key stands alone, as "Scroll Up".
        if (!prefix.isEmpty())
            prefix += QStringLiteral(" + ");
        return prefix + scrollDirectionText(*trigger.scrollDirection);
    }
    case ShortcutTrigger::Kind::unsupported:
        return unsupportedTrigger();
    }
    return unsupportedTrigger();
}

QString accessibilityText(const ShortcutTrigger& trigger)
{
    // The modifiers come first and each case appends its own words. A return inside the switch
    // drops them, so a mouse trigger without a button reads just "Not set".
    QStringList words = spokenNames(trigger.modifiers);
    switch (trigger.kind) {
    case ShortcutTrigger::Kind::keyboard:
        // No fallback here: a keyboard trigger without keys reads as its modifiers.
        for (qint64 code : trigger.keyCodes())
            words.append(keySpokenName(code));
        break;
    case ShortcutTrigger::Kind::mouse:
        if (!trigger.mouseButton)
            return notSet();
        words.append(mouseButtonSpokenName(*trigger.mouseButton));
        break;
    case ShortcutTrigger::Kind::modifiersOnly:
        break;
    case ShortcutTrigger::Kind::scroll:
        if (!trigger.scrollDirection)
            return notSet();
        if (trigger.keyCode)
            words.append(keySpokenName(*trigger.keyCode));
        words.append(scrollDirectionText(*trigger.scrollDirection));
        break;
    case ShortcutTrigger::Kind::unsupported:
        return unsupportedTrigger();
    }
    // Command with code 0 reads "Command plus A", or "Control plus A" when keys are named in
    // words.
    return words.join(QStringLiteral(" plus "));
}

QString displayText(const ShortcutTrigger& trigger, const ShortcutTriggerInterpretation& interpretation)
{
    if (interpretation.kind == ShortcutTriggerInterpretation::Kind::sectionAsHyper) {
        // The arrow and the output appear only when the trigger supplies a key code to send.
        // Otherwise the text is that of the plain trigger, with no sign that the output is
        // incomplete.
        if (const std::optional<qint64> k = trigger.sectionHyperKeyCode())
            return displayText(trigger) + QStringLiteral(" → ") + displayText(hyperOutputTrigger(*k));
    }
    return displayText(trigger);
}

QString accessibilityText(const ShortcutTrigger& trigger, const ShortcutTriggerInterpretation& interpretation)
{
    if (interpretation.kind != ShortcutTriggerInterpretation::Kind::sectionAsHyper)
        return accessibilityText(trigger);
    const std::optional<qint64> k = trigger.sectionHyperKeyCode();
    // Unlike the written form, the spoken one says outright that there is no key to send.
    if (!k)
        return QStringLiteral("Section Hyper output, ") + accessibilityText(trigger)
            + QStringLiteral(", incomplete trigger");
    return accessibilityText(trigger) + QStringLiteral(", sends ")
        + accessibilityText(hyperOutputTrigger(*k));
}

QString kindLabel(const ShortcutTrigger& trigger)
{
    switch (trigger.kind) {
    case ShortcutTrigger::Kind::keyboard:
        // Only two or more keys make a chord, so a keyboard trigger with one key or none is
        // labelled "Keyboard".
        return trigger.keyCodeCount() >= 2 ? QStringLiteral("Keyboard chord") : QStringLiteral("Keyboard");
    case ShortcutTrigger::Kind::mouse:
        return trigger.modifiers.isEmpty() ? QStringLiteral("Mouse") : QStringLiteral("Keyboard + mouse");
    case ShortcutTrigger::Kind::modifiersOnly:
        return QStringLiteral("Modifiers only");
    case ShortcutTrigger::Kind::scroll:
        // Either a held key or a modifier is enough to bring in the keyboard.
        return trigger.keyCode || !trigger.modifiers.isEmpty() ? QStringLiteral("Keyboard + scroll")
                                                               : QStringLiteral("Scroll");
    case ShortcutTrigger::Kind::unsupported:
        break;
    }
    return QStringLiteral("Unsupported");
}

QString kindLabel(const ShortcutTrigger& trigger, const ShortcutTriggerInterpretation& interpretation)
{
    // The interpretation takes precedence here: the label is the same whatever the trigger's kind,
    // and whether or not it has a key to send.
    if (interpretation.kind == ShortcutTriggerInterpretation::Kind::sectionAsHyper)
        return QStringLiteral("§ Hyper Output");
    return kindLabel(trigger);
}

QString displayText(const ShortcutAction& action)
{
    using K = ShortcutAction::Kind;
    switch (action.kind) {
    case K::keyboard:
        // Modifiers alone do not make a keyboard action: without a key the text is "Not set", even
        // if modifiers are stored.
        if (!action.keyCode)
            return notSet();
        return modifierPrefix(action.modifiers) + keyDisplayName(*action.keyCode);
    case K::modifiersOnly:
        return symbolText(action.modifiers);
    case K::hyperOutput:
        return QStringLiteral("Hyper Output");
    case K::switchInputLanguage:
        return QStringLiteral("Switch Input Language");
    case K::openFinder:
        // The file manager's name comes from the current vocabulary, so this text changes with it,
        // unlike the other fixed action names.
        return QStringLiteral("Open ") + displayVocabulary().fileManager;
    case K::terminal:
        return QStringLiteral("Terminal");
    case K::increaseVolume:
        return QStringLiteral("Increase Volume");
    case K::decreaseVolume:
        return QStringLiteral("Decrease Volume");
    case K::horizontalScrollLeft:
        return QStringLiteral("Horizontal Scroll Left");
    case K::horizontalScrollRight:
        return QStringLiteral("Horizontal Scroll Right");
    case K::unsupported:
        break;
    }
    return QStringLiteral("Unsupported action");
}

// Quantizes first, so the label shows the grid value and not the raw setting. It then uses as few
// decimals as that value needs: 1.0 gives "1s", 1.5 gives "1.5s" and 1.25 gives "1.25s".
QString holdDurationLabel(double seconds)
{
    const double value = ShortcutBinding::quantizedHoldDuration(seconds);
    // QString::number always writes a full stop, whatever the default locale.
    if (isWhole(value))
        return QString::number(qint64(std::round(value))) + u's';
    // Doubling turns a half into a whole number: 1.5 becomes 3 and needs one decimal, while 1.25
    // becomes 2.5 and falls through to two.
    if (isWhole(value * 2))
        return QString::number(value, 'f', 1) + u's';
    return QString::number(value, 'f', 2) + u's';
}

std::optional<QString> holdBadgeText(const ShortcutBinding& binding)
{
    // An absent result means there is no badge to show, which differs from an empty text. A hold
    // of 0.5 gives "Hold 0.5s".
    if (binding.activationMode != ShortcutActivationMode::holdToTrigger)
        return std::nullopt;
    return QStringLiteral("Hold ") + holdDurationLabel(binding.holdDuration);
}

QString activationDescription(const ShortcutBinding& binding)
{
    // Every mode other than hold reads as a normal press, and the stored hold duration is then
    // ignored.
    if (binding.activationMode != ShortcutActivationMode::holdToTrigger)
        return QStringLiteral("Normal press");
    return QStringLiteral("Hold for ") + holdDurationLabel(binding.holdDuration)
        + QStringLiteral(", then release");
}

} // namespace tav
