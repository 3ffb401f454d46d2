/*
 * Pins down the exact wording in which shortcuts are shown and spoken: modifiers, keys, mouse
 * buttons, whole triggers, actions and hold durations. Most tests run a table of inputs through
 * the text functions, often comparing a compact form with a spoken one. The default vocabulary
 * uses Mac symbols; one test installs a Linux vocabulary for its duration and expects other names,
 * separators and modifier order. The hold test also changes the default locale for a while, to
 * show that its texts do not depend on it.
 */
#include "TAV/model/ShortcutDisplayText.h"

#include "support/DisplayVocabulary.h"
#include "fixtures/ShortcutFixtures.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <limits>

using namespace tav;
using namespace tav::test;

namespace {

using M = ShortcutModifiers;
using Dir = ShortcutTrigger::ScrollDirection;
using Interp = ShortcutTriggerInterpretation;

// Expected texts hold characters such as ⌘ and §, so their bytes are decoded explicitly as UTF-8
// before they are compared.
QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// The duration is assigned as given, including NaN and negative values, so the texts under test
// have to cope with it themselves.
ShortcutBinding holdBinding(double seconds)
{
    ShortcutBinding b
        = makeBinding(ShortcutTrigger::keyboard({0}, M::command), ShortcutAction::keyboard(11, M::command));
    b.activationMode = ShortcutActivationMode::holdToTrigger;
    b.holdDuration = seconds;
    return b;
}

// Restores the default locale however the test ends.
struct DefaultLocaleGuard {
    // A default-constructed QLocale takes the current default. Members are initialised before the
    // constructor body runs, so this captures the earlier locale before setDefault replaces it.
    QLocale saved;
    explicit DefaultLocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocaleGuard() { QLocale::setDefault(saved); }
};

} // namespace

// Order comes from the display rules and not from how the flags are combined: Command, Shift and
// Control come out as ⌃⇧⌘. The value 31 sets all five modifier bits. In 32 | 8, bit 8 is Command
// and bit 32 is dropped without a trace. An empty set gives an empty string, not a placeholder.
TEST(ShortcutDisplayText, ModifiersInFixedOrder)
{
    EXPECT_EQ(symbolText(M{31}), u8("fn⌃⌥⇧⌘"));
    EXPECT_EQ(symbolText(M::command | M::shift | M::control), u8("⌃⇧⌘"));
    EXPECT_EQ(symbolText(M::command | M::function), u8("fn⌘"));
    EXPECT_EQ(symbolText({}), QString());
    // Bits outside the five modifiers have no symbol.
    EXPECT_EQ(symbolText(M{32 | 8}), u8("⌘"));
    EXPECT_EQ(spokenNames(M{31}), QStringList({"Function", "Control", "Option", "Shift", "Command"}));
}

// Key codes are positions on a Mac keyboard and do not follow the characters: 22 is 6 and 23 is 5.
// A code without a name falls back to "Key " and its number, which also covers values below 0 and
// above 127.
TEST(ShortcutDisplayText, KeyNames)
{
    int named = 0;
    // Counts the codes that do not use the fallback. With 96 named, 32 of the 128 codes fall back,
    // so adding or losing a name anywhere in the range changes the total even if the table below
    // does not list that key.
    for (qint64 code = 0; code < 128; ++code)
        named += keyDisplayName(code).startsWith(QLatin1String("Key ")) ? 0 : 1;
    EXPECT_EQ(named, 96);

    // The spoken form differs where a symbol or abbreviation would read badly, as with ⌫ and
    // "Delete" or Esc and "Escape". Elsewhere both forms are equal, even for the symbol of key 76.
    const struct {
        qint64 code;
        const char* compact;
        const char* spoken;
    } cases[] = {
        {0, "A", "A"},
        {22, "6", "6"},
        {23, "5", "5"},
        {27, "\u2212", "\u2212"},
        {78, "\u2212", "\u2212"},
        {39, "'", "'"},
        {42, "\\", "\\"},
        {50, "`", "`"},
        {82, "0", "0"},
        {10, "§", "Section key"},
        {51, "⌫", "Delete"},
        {53, "Esc", "Escape"},
        {76, "⌅", "⌅"},
        {117, "⌦", "Forward Delete"},
        {123, "←", "Left Arrow"},
        {126, "↑", "Up Arrow"},
        {116, "Page Up", "Page Up"},
        {122, "F1", "F1"},
        {106, "F16", "F16"},
        {102, "Key 102", "Key 102"},
        {-1, "Key -1", "Key -1"},
        {128, "Key 128", "Key 128"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(keyDisplayName(c.code), u8(c.compact));
        EXPECT_EQ(keySpokenName(c.code), u8(c.spoken));
    }
    // The minus keys use U+2212, which is easily mistaken for a hyphen in an editor. This check
    // keeps the two apart even if the table is edited.
    EXPECT_NE(keyDisplayName(27), QStringLiteral("-"));
}

// Buttons are stored from zero but numbered from one, so button 4 reads as 5. Compact names
// capitalise each word, spoken ones only the first. For the largest qint64 the number shown is one
// above what a signed 64-bit integer can hold, so the addition cannot be done in that type.
TEST(ShortcutDisplayText, MouseButtonNames)
{
    EXPECT_EQ(mouseButtonDisplayName(0), QStringLiteral("Left Click"));
    EXPECT_EQ(mouseButtonSpokenName(1), QStringLiteral("Right click"));
    EXPECT_EQ(mouseButtonDisplayName(2), QStringLiteral("Middle Click"));
    EXPECT_EQ(mouseButtonDisplayName(4), QStringLiteral("Mouse Button 5"));
    EXPECT_EQ(mouseButtonSpokenName(4), QStringLiteral("Mouse button 5"));
    // Stored data may hold any number; the largest must not overflow.
    EXPECT_EQ(mouseButtonDisplayName(std::numeric_limits<qint64>::max()),
        QStringLiteral("Mouse Button 9223372036854775808"));
}

// Covers complete triggers and also ones with missing parts. The compact text puts modifier
// symbols directly before the first key and joins further keys with " + ", so Command with 49 and
// 18 reads "⌘Space + 1". The spoken text joins everything with "plus".
TEST(ShortcutDisplayText, TriggerTexts)
{
    // The factories take complete parts, so inconsistent triggers are made by changing fields
    // afterwards. Here a second key exists without a first; the compact text is then "Not set",
    // while the spoken text still names the modifier.
    ShortcutTrigger keyboardWithoutFirstKey = ShortcutTrigger::keyboard({}, M::command);
    keyboardWithoutFirstKey.additionalKeyCodes = {1};
    ShortcutTrigger mouseWithoutButton = ShortcutTrigger::mouse(0, M::shift);
    mouseWithoutButton.mouseButton.reset();
    ShortcutTrigger scrollWithoutDirection = ShortcutTrigger::scroll(Dir::up, M::command);
    scrollWithoutDirection.scrollDirection.reset();
    // The key and modifier are still present, but the kind decides: the texts mention neither them
    // nor the raw kind "gesture".
    ShortcutTrigger unsupported = ShortcutTrigger::keyboard({0}, M::command);
    unsupported.kind = ShortcutTrigger::Kind::unsupported;
    unsupported.unsupportedRawKind = QStringLiteral("gesture");

    const Interp literal = Interp::literal();
    const Interp hyper = Interp::sectionAsHyper();
    // Under the hyper reading, key 10 plus one more key without modifiers shows what is sent: 10
    // and 0 give "§ + A → ⌃⌥⇧⌘A", without Function. A missing second key, an extra modifier or a
    // mouse trigger counts as incomplete; the compact text then drops the arrow and the spoken
    // text says so. An unsupported interpretation gives the same texts as the literal one.
    const struct {
        const char* name;
        ShortcutTrigger trigger;
        Interp interpretation;
        const char* compact;
        const char* spoken;
        const char* kind;
    } cases[] = {
        {"key", ShortcutTrigger::keyboard({0}, M::command), literal, "⌘A", "Command plus A", "Keyboard"},
        {"chord", ShortcutTrigger::keyboard({49, 18}, M::command), literal, "⌘Space + 1",
            "Command plus Space plus 1", "Keyboard chord"},
        {"section then arrow", ShortcutTrigger::keyboard({10, 126}, M::control), literal, "⌃§ + ↑",
            "Control plus Section key plus Up Arrow", "Keyboard chord"},
        {"unnamed key", ShortcutTrigger::keyboard({102}, {}), literal, "Key 102", "Key 102", "Keyboard"},
        {"minus", ShortcutTrigger::keyboard({27}, M::option), literal, "⌥\u2212", "Option plus \u2212",
            "Keyboard"},
        {"all modifiers", ShortcutTrigger::keyboard({53}, M{31}), literal, "fn⌃⌥⇧⌘Esc",
            "Function plus Control plus Option plus Shift plus Command plus Escape", "Keyboard"},
        {"keyboard without keys", ShortcutTrigger::keyboard({}, M::command), literal, "Not set", "Command",
            "Keyboard"},
        {"keyboard without anything", ShortcutTrigger::keyboard({}, {}), literal, "Not set", "", "Keyboard"},
        {"keys without a first key", keyboardWithoutFirstKey, literal, "Not set", "Command", "Keyboard"},
        {"modifier-only", ShortcutTrigger::modifiersOnly(M::command | M::option), literal, "⌥⌘",
            "Option plus Command", "Modifiers only"},
        {"modifier-only empty", ShortcutTrigger::modifiersOnly({}), literal, "", "", "Modifiers only"},
        {"control click", ShortcutTrigger::mouse(0, M::control), literal, "⌃Left Click",
            "Control plus Left click", "Keyboard + mouse"},
        {"middle click", ShortcutTrigger::mouse(2, {}), literal, "Middle Click", "Middle click", "Mouse"},
        {"side button", ShortcutTrigger::mouse(4, {}), literal, "Mouse Button 5", "Mouse button 5", "Mouse"},
        {"mouse without button", mouseWithoutButton, literal, "Not set", "Not set", "Keyboard + mouse"},
        {"scroll plain", ShortcutTrigger::scroll(Dir::down, {}), literal, "Scroll Down", "Scroll Down",
            "Scroll"},
        {"scroll right", ShortcutTrigger::scroll(Dir::right, {}), literal, "Scroll Right", "Scroll Right",
            "Scroll"},
        {"scroll with command", ShortcutTrigger::scroll(Dir::down, M::command), literal, "⌘ + Scroll Down",
            "Command plus Scroll Down", "Keyboard + scroll"},
        {"scroll fn shift", ShortcutTrigger::scroll(Dir::down, M::function | M::shift), literal,
            "fn⇧ + Scroll Down", "Function plus Shift plus Scroll Down", "Keyboard + scroll"},
        {"scroll with held key", ShortcutTrigger::scroll(Dir::up, M::command, 0), literal, "⌘A + Scroll Up",
            "Command plus A plus Scroll Up", "Keyboard + scroll"},
        {"scroll with held key only", ShortcutTrigger::scroll(Dir::left, {}, 0), literal, "A + Scroll Left",
            "A plus Scroll Left", "Keyboard + scroll"},
        {"scroll with held section", ShortcutTrigger::scroll(Dir::up, M::option, 10), literal,
            "⌥§ + Scroll Up", "Option plus Section key plus Scroll Up", "Keyboard + scroll"},
        {"scroll without direction", scrollWithoutDirection, literal, "Not set", "Not set",
            "Keyboard + scroll"},
        {"unsupported kind", unsupported, literal, "Unsupported trigger", "Unsupported trigger",
            "Unsupported"},
        {"section read literally", ShortcutTrigger::keyboard({10, 0}, {}), literal, "§ + A",
            "Section key plus A", "Keyboard chord"},
        {"section as hyper", ShortcutTrigger::keyboard({10, 0}, {}), hyper, "§ + A → ⌃⌥⇧⌘A",
            "Section key plus A, sends Control plus Option plus Shift plus Command plus A", "§ Hyper Output"},
        {"section as hyper arrow", ShortcutTrigger::keyboard({10, 123}, {}), hyper, "§ + ← → ⌃⌥⇧⌘←",
            "Section key plus Left Arrow, sends Control plus Option plus Shift plus Command plus Left Arrow",
            "§ Hyper Output"},
        {"section as hyper incomplete", ShortcutTrigger::keyboard({10}, {}), hyper, "§",
            "Section Hyper output, Section key, incomplete trigger", "§ Hyper Output"},
        {"section as hyper with modifier", ShortcutTrigger::keyboard({10, 0}, M::shift), hyper, "⇧§ + A",
            "Section Hyper output, Shift plus Section key plus A, incomplete trigger", "§ Hyper Output"},
        {"section as hyper on a mouse", ShortcutTrigger::mouse(2, {}), hyper, "Middle Click",
            "Section Hyper output, Middle click, incomplete trigger", "§ Hyper Output"},
        {"unsupported interpretation", ShortcutTrigger::keyboard({10, 0}, {}), Interp::unsupported(u8("x")),
            "§ + A", "Section key plus A", "Keyboard chord"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(displayText(c.trigger, c.interpretation), u8(c.compact));
        EXPECT_EQ(accessibilityText(c.trigger, c.interpretation), u8(c.spoken));
        EXPECT_EQ(kindLabel(c.trigger, c.interpretation), u8(c.kind));
        // The overloads without an interpretation must agree with the literal reading, so the
        // literal rows check both forms against the same expectations.
        if (c.interpretation == literal) {
            EXPECT_EQ(displayText(c.trigger), u8(c.compact));
            EXPECT_EQ(accessibilityText(c.trigger), u8(c.spoken));
            EXPECT_EQ(kindLabel(c.trigger), u8(c.kind));
        }
    }
}

// Actions follow the triggers' style, with the fallback name for unnamed keys and "Not set" when a
// keyboard action has no key. A modifier-only action with no modifiers gives an empty text
// instead.
TEST(ShortcutDisplayText, ActionTexts)
{
    using K = ShortcutAction::Kind;
    ShortcutAction keyboardWithoutKey = ShortcutAction::keyboard(0, M::command);
    keyboardWithoutKey.keyCode.reset();
    // The script is filled in to show that the text stays "Terminal" and does not include it. The
    // raw kind of the unsupported action below is left out in the same way.
    ShortcutAction terminal = ShortcutAction::simple(K::terminal);
    terminal.terminalScript = QStringLiteral("echo");
    ShortcutAction unsupported = ShortcutAction::simple(K::unsupported);
    unsupported.unsupportedRawKind = QStringLiteral("shell");

    const struct {
        ShortcutAction action;
        const char* text;
    } cases[] = {
        {ShortcutAction::keyboard(8, M::command), "⌘C"},
        {ShortcutAction::keyboard(53, {}), "Esc"},
        {ShortcutAction::keyboard(125, M::command | M::function), "fn⌘↓"},
        {ShortcutAction::keyboard(102, M::command), "⌘Key 102"},
        {keyboardWithoutKey, "Not set"},
        {ShortcutAction::modifiersOnly(M::command | M::shift), "⇧⌘"},
        {ShortcutAction::modifiersOnly({}), ""},
        {ShortcutAction::simple(K::hyperOutput), "Hyper Output"},
        {ShortcutAction::simple(K::switchInputLanguage), "Switch Input Language"},
        {ShortcutAction::simple(K::openFinder), "Open Finder"},
        {terminal, "Terminal"},
        {ShortcutAction::simple(K::increaseVolume), "Increase Volume"},
        {ShortcutAction::simple(K::decreaseVolume), "Decrease Volume"},
        {ShortcutAction::simple(K::horizontalScrollLeft), "Horizontal Scroll Left"},
        {ShortcutAction::simple(K::horizontalScrollRight), "Horizontal Scroll Right"},
        {unsupported, "Unsupported action"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(displayText(c.action), u8(c.text));
    }
}

// The same stored modifiers and key codes get different names here. Key 51 is Backspace and 117 is
// Delete, where the default vocabulary says "Delete" and "Forward Delete". Modifiers and keys are
// joined by "+" without spaces, but a scroll direction keeps " + " before it.
TEST(ShortcutDisplayText, LinuxNamesKeysAsItsDesktopsDo)
{
    // A named local keeps the vocabulary object alive for both tables below; a temporary would be
    // destroyed at the end of this statement.
    const ScopedDisplayVocabulary onLinux(platform::DesktopVocabulary::linuxDesktop());
    const Interp literal = Interp::literal();
    // Spoken "Control" stands for the stored Command in this table, not for the stored Control,
    // which is "Super". The order changes too: Shift and Command with key 17 read "Ctrl+Shift+T",
    // and Function moves from first to last. Hyper still sends the same four modifiers, now
    // written "Ctrl+Alt+Shift+Super".
    const struct {
        const char* name;
        ShortcutTrigger trigger;
        Interp interpretation;
        const char* compact;
        const char* spoken;
    } triggers[] = {
        // The stored Command is Ctrl, Control is Super, Option is Alt.
        {"Ctrl tap", ShortcutTrigger::modifiersOnly(M::command), literal, "Ctrl", "Control"},
        {"Alt tap", ShortcutTrigger::modifiersOnly(M::option), literal, "Alt", "Alt"},
        {"Shift tap", ShortcutTrigger::modifiersOnly(M::shift), literal, "Shift", "Shift"},
        {"Super tap", ShortcutTrigger::modifiersOnly(M::control), literal, "Super", "Super"},
        {"Fn tap", ShortcutTrigger::modifiersOnly(M::function), literal, "Fn", "Function"},
        {"every modifier in the desktop's order", ShortcutTrigger::modifiersOnly(M{31}), literal,
            "Ctrl+Alt+Shift+Super+Fn", "Control plus Alt plus Shift plus Super plus Function"},
        {"Ctrl+Shift+T", ShortcutTrigger::keyboard({17}, M::shift | M::command), literal, "Ctrl+Shift+T",
            "Control plus Shift plus T"},
        {"Super+E", ShortcutTrigger::keyboard({14}, M::control), literal, "Super+E", "Super plus E"},
        {"Ctrl+Alt+B", ShortcutTrigger::keyboard({11}, M::option | M::command), literal, "Ctrl+Alt+B",
            "Control plus Alt plus B"},
        {"chord", ShortcutTrigger::keyboard({49, 18}, M::command), literal, "Ctrl+Space+1",
            "Control plus Space plus 1"},
        {"Backspace", ShortcutTrigger::keyboard({51}, M::command), literal, "Ctrl+Backspace",
            "Control plus Backspace"},
        {"Delete", ShortcutTrigger::keyboard({117}, {}), literal, "Delete", "Delete"},
        {"Esc", ShortcutTrigger::keyboard({53}, M::option), literal, "Alt+Esc", "Alt plus Escape"},
        {"Enter", ShortcutTrigger::keyboard({36}, {}), literal, "Enter", "Enter"},
        {"Tab", ShortcutTrigger::keyboard({48}, M::option), literal, "Alt+Tab", "Alt plus Tab"},
        {"Page Up and Down", ShortcutTrigger::keyboard({116, 121}, {}), literal, "Page Up+Page Down",
            "Page Up plus Page Down"},
        {"Home and End", ShortcutTrigger::keyboard({115, 119}, M::command), literal, "Ctrl+Home+End",
            "Control plus Home plus End"},
        {"an arrow stays an arrow", ShortcutTrigger::keyboard({123}, M::option), literal, "Alt+←",
            "Alt plus Left Arrow"},
        {"Insert", ShortcutTrigger::keyboard({114}, {}), literal, "Insert", "Insert"},
        {"§", ShortcutTrigger::keyboard({10}, M::command), literal, "Ctrl+§", "Control plus Section key"},
        {"Hyper output", ShortcutTrigger::keyboard({10, 0}, {}), Interp::sectionAsHyper(),
            "§+A → Ctrl+Alt+Shift+Super+A", "Section key plus A, sends Control plus Alt plus Shift plus Super plus A"},
        {"Ctrl click", ShortcutTrigger::mouse(0, M::command), literal, "Ctrl+Left Click",
            "Control plus Left click"},
        {"a plain click", ShortcutTrigger::mouse(2, {}), literal, "Middle Click", "Middle click"},
        {"Ctrl scroll", ShortcutTrigger::scroll(Dir::down, M::command), literal, "Ctrl + Scroll Down",
            "Control plus Scroll Down"},
        {"scroll with a held key", ShortcutTrigger::scroll(Dir::up, M::command, 0), literal,
            "Ctrl+A + Scroll Up", "Control plus A plus Scroll Up"},
        {"scroll with a held key only", ShortcutTrigger::scroll(Dir::left, {}, 0), literal, "A + Scroll Left",
            "A plus Scroll Left"},
    };
    for (const auto& c : triggers) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(displayText(c.trigger, c.interpretation), u8(c.compact));
        EXPECT_EQ(accessibilityText(c.trigger, c.interpretation), u8(c.spoken));
    }

    using K = ShortcutAction::Kind;
    // Actions use the same vocabulary as triggers. Besides key names it also changes a fixed
    // label, since openFinder becomes "Open File Manager", while "Hyper Output" stays as it is.
    const std::pair<ShortcutAction, const char*> actions[] = {
        {ShortcutAction::keyboard(8, M::command), "Ctrl+C"},
        {ShortcutAction::keyboard(6, M::shift | M::command), "Ctrl+Shift+Z"},
        {ShortcutAction::keyboard(49, M::control), "Super+Space"},
        {ShortcutAction::modifiersOnly(M::option | M::command), "Ctrl+Alt"},
        {ShortcutAction::simple(K::openFinder), "Open File Manager"},
        {ShortcutAction::simple(K::hyperOutput), "Hyper Output"},
    };
    for (const auto& [action, text] : actions)
        EXPECT_EQ(displayText(action), u8(text));
}

// Labels show the quarter-second step that is in effect, not the raw number. A value of 2.1 s is
// 8.4 steps and becomes step 8, shown as "2s". Results stay between 0.5 s and 3 s, so -1 gives
// "0.5s" and 7 gives "3s", while NaN and infinity give "1s".
TEST(ShortcutDisplayText, HoldTexts)
{
    // Trailing zeros are dropped, so whole seconds carry no decimal point: 3.0 reads "3s" and 1.5
    // reads "1.5s".
    const struct {
        double seconds;
        const char* label;
    } cases[] = {
        {0.5, "0.5s"},
        {0.75, "0.75s"},
        {1.0, "1s"},
        {1.25, "1.25s"},
        {1.5, "1.5s"},
        {2.25, "2.25s"},
        {2.75, "2.75s"},
        {3.0, "3s"},
        {2.1, "2s"},
        {0.1, "0.5s"},
        {7.0, "3s"},
        {-1.0, "0.5s"},
        {std::numeric_limits<double>::quiet_NaN(), "1s"},
        {std::numeric_limits<double>::infinity(), "1s"},
    };
    // Kept as a lambda so that the identical table can run twice, first under the starting locale
    // and then under one with a decimal comma.
    const auto check = [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.seconds);
            EXPECT_EQ(holdDurationLabel(c.seconds), u8(c.label));
            // The badge and the description read the duration from the binding, so they are
            // checked against the same label to show that all three texts adjust it alike.
            const ShortcutBinding b = holdBinding(c.seconds);
            EXPECT_EQ(holdBadgeText(b), QStringLiteral("Hold ") + u8(c.label));
            EXPECT_EQ(
                activationDescription(b), QStringLiteral("Hold for ") + u8(c.label) + u8(", then release"));
        }
    };
    check();
    {
        // A decimal comma would follow the default locale; the texts must not.
        const DefaultLocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
        // Confirms that the switch took effect; with a decimal point still in force the second
        // pass would prove nothing. If it fails, the test returns from here and the guard's
        // destructor still runs.
        ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
        check();
    }

    // The duration of 1.5 s remains stored, but a normal press ignores it. The badge is then
    // absent, which differs from an empty string, while the description still has a text.
    ShortcutBinding normal = holdBinding(1.5);
    normal.activationMode = ShortcutActivationMode::normalPress;
    EXPECT_EQ(holdBadgeText(normal), std::nullopt);
    EXPECT_EQ(activationDescription(normal), QStringLiteral("Normal press"));
}
