// The two layouts that ship with TAV. Their texts are data: the active-preset
// test compares names exactly, so layouts applied earlier are recognised only
// with these spellings.

#include "TAV/model/ShortcutPreset.h"

#include "platform/Workspace.h"

namespace tav {

namespace {

using M = ShortcutModifiers;
using A = ShortcutAction::Kind;
using Dir = ShortcutTrigger::ScrollDirection;

/// 1 January 1970 00:00:00 UTC.
constexpr ReferenceDate fixedCreationDate = -referenceDateUnixOffset;

// Wraps the one key code in a list, the form the keyboard trigger takes. The modifiers number goes
// into ShortcutModifiers as it stands, here and in the helpers below, so the tables must use that
// type's raw values.
ShortcutTrigger key(qint64 code, qint64 modifiers)
{
    return ShortcutTrigger::keyboard({code}, M{modifiers});
}

ShortcutTrigger mouse(qint64 button, qint64 modifiers)
{
    return ShortcutTrigger::mouse(button, M{modifiers});
}

// For triggers that consist of modifiers alone, with no key code, such as modifiers(12) for
// switching the input language.
ShortcutTrigger modifiers(qint64 modifiers)
{
    return ShortcutTrigger::modifiersOnly(M{modifiers});
}

ShortcutTrigger scroll(Dir direction, qint64 modifiers)
{
    return ShortcutTrigger::scroll(direction, M{modifiers});
}

// The output side of a binding. Unlike key(), it passes a bare code instead of a list, so the two
// are not interchangeable: key(8, 1) is what the user presses, send(8, 8) is what is sent.
ShortcutAction send(qint64 code, qint64 modifiers)
{
    return ShortcutAction::keyboard(code, M{modifiers});
}

// Passes nothing but the kind, so it suits actions that need no further data.
ShortcutAction builtIn(A kind)
{
    return ShortcutAction::simple(kind);
}

// Fills in what all built-in bindings have in common: literal interpretation, normal press,
// enabled. Only the arguments differ between rows, so a change here reaches both presets.
ShortcutBinding shortcut(const char* name, const ShortcutTrigger& trigger, const ShortcutAction& action,
    const ShortcutApplicationScope& scope, std::optional<QUuid> folderID, ReferenceDate createdAt)
{
    ShortcutBinding b;
    // Fresh per process; applying a preset gives new ids anyway.
    b.id = QUuid::createUuid();
    b.name = QString::fromUtf8(name);
    b.trigger = trigger;
    b.triggerInterpretation = ShortcutTriggerInterpretation::literal();
    b.activationMode = ShortcutActivationMode::normalPress;
    b.holdDuration = 1.0;
    b.applicationScope = scope;
    b.action = action;
    b.isEnabled = true;
    // An empty folderID leaves the binding outside any folder; otherwise it has to equal the id of
    // a folder in the same preset.
    b.folderID = folderID;
    b.createdAt = createdAt;
    return b;
}

// Builds a scope holding exactly one application. The result of make() is unwrapped with no
// fallback, so pass only an identifier and name it accepts.
ShortcutApplicationScope singleApplication(const char* bundleIdentifier, const char* displayName)
{
    return ShortcutApplicationScope::specific(
        {ShortcutApplication::make(QString::fromUtf8(bundleIdentifier), QString::fromUtf8(displayName))
                .value()});
}

// Each call would create new binding ids, so the preset should be reached through
// PresetOption::starter(), which keeps the first result.
PresetOption buildStarter()
{
    // Folder ids are fixed, unlike the binding ids, and so stay the same from one run to the next.
    // Folders and bindings below both refer to these constants, which keeps them matched.
    static const QUuid general = parseUuid(u"DBD582EC-F749-4361-93F5-EAA07447696B").value();
    static const QUuid finder = parseUuid(u"00662279-52D5-4A44-A720-C22FF31FE782").value();
    static const QUuid tv = parseUuid(u"61EBDB18-06B1-4B8D-BAD3-63ADD451CEE5").value();
    static const ShortcutApplicationScope finderApps = singleApplication(platform::fileManagerBundleIdentifier, "Finder");
    static const ShortcutApplicationScope tvApps = singleApplication("com.apple.TV", "TV");
    const ShortcutApplicationScope all = ShortcutApplicationScope::all();
    // One constant date for all folders and bindings, so the creation dates of this preset do not
    // vary between runs.
    const ReferenceDate date = fixedCreationDate;

    PresetOption option;
    option.id = QStringLiteral("builtin.starter.v1");
    option.name = QStringLiteral("Starter");
    option.source = PresetOption::Source::builtInStarter();
    option.folders = {
        {general, QStringLiteral("General"), 0, date, false},
        {finder, QStringLiteral("Finder"), 1, date, false},
        {tv, QStringLiteral("TV"), 2, date, false},
    };
    // Names and triggers may repeat within the list. mouse(2, 0) appears once for Finder and once
    // for TV, and only the application scope tells them apart; "Full Screen" names two TV bindings
    // with different triggers that send the same key.
    option.bindings = {
        shortcut("Info", modifiers(16), send(34, 8), finderApps, finder, date),
        shortcut("Info +", modifiers(20), send(34, 10), finderApps, finder, date),
        shortcut("Enter", mouse(2, 0), send(125, 24), finderApps, finder, date),
        shortcut("Full Screen", modifiers(1), send(3, 16), tvApps, tv, date),
        shortcut("Open Finder", key(14, 2), builtIn(A::openFinder), all, general, date),
        shortcut("Screenshot", mouse(5, 0), send(21, 13), all, general, date),
        shortcut("Screensot witth Options", mouse(5, 8), send(23, 12), all, general, date),
        shortcut("Full Screen", mouse(2, 0), send(3, 16), tvApps, tv, date),
        shortcut("Redo", mouse(4, 0), send(30, 8), all, general, date),
        shortcut("Back", mouse(3, 0), send(33, 8), all, general, date),
        shortcut("Incease Volume", scroll(Dir::down, 8), builtIn(A::increaseVolume), all, general, date),
        shortcut("Decrease Volume", scroll(Dir::up, 8), builtIn(A::decreaseVolume), all, general, date),
        shortcut("Mission", key(10, 0), send(126, 17), all, general, date),
        shortcut("Delete", mouse(2, 8), send(51, 8), finderApps, finder, date),
    };
    return option;
}

// Sets no folders, and every binding applies to all applications. As with the starter preset,
// calling it again would produce new binding ids.
PresetOption buildWindows()
{
    const ShortcutApplicationScope all = ShortcutApplicationScope::all();
    // Read once, so all rows share one creation time: the moment the preset is first built in this
    // process, not a fixed date as in the starter preset.
    const ReferenceDate now = referenceDateNow();
    const std::optional<QUuid> root; // "My Shortcuts"

    PresetOption option;
    option.id = QStringLiteral("builtin.windows.v2");
    option.name = QStringLiteral("Windows");
    option.source = PresetOption::Source::builtInWindows();
    // Most rows keep the key code and change only the modifiers: Copy turns key 8 with modifiers 1
    // into key 8 with modifiers 8. Some change the key as well: Redo turns key 16 with 1 into key
    // 6 with 12, the key Undo sends with 8. Check both numbers when editing a row.
    option.bindings = {
        shortcut("Switch Input Language", modifiers(12), builtIn(A::switchInputLanguage), all, root, now),
        shortcut("Copy", key(8, 1), send(8, 8), all, root, now),
        shortcut("Paste", key(9, 1), send(9, 8), all, root, now),
        shortcut("Cut", key(7, 1), send(7, 8), all, root, now),
        shortcut("Select All", key(0, 1), send(0, 8), all, root, now),
        shortcut("Undo", key(6, 1), send(6, 8), all, root, now),
        shortcut("Redo", key(16, 1), send(6, 12), all, root, now),
        shortcut("Save", key(1, 1), send(1, 8), all, root, now),
        shortcut("Find", key(3, 1), send(3, 8), all, root, now),
        shortcut("Print", key(35, 1), send(35, 8), all, root, now),
        shortcut("New Document or Window", key(45, 1), send(45, 8), all, root, now),
        shortcut("Open", key(31, 1), send(31, 8), all, root, now),
        shortcut("Close Window", key(118, 8), send(13, 8), all, root, now),
        shortcut("Force Quit Applications", key(53, 5), send(53, 10), all, root, now),
        shortcut("New Browser Tab", key(17, 1), send(17, 8), all, root, now),
        shortcut("Reopen Closed Tab", key(17, 5), send(17, 12), all, root, now),
        shortcut("Focus Address Bar", key(37, 1), send(37, 8), all, root, now),
        shortcut("Refresh", key(15, 1), send(15, 8), all, root, now),
        shortcut("Delete Previous Word", key(51, 1), send(51, 2), all, root, now),
        shortcut("Go to Start of Document", key(115, 1), send(126, 8), all, root, now),
        shortcut("Go to End of Document", key(119, 1), send(125, 8), all, root, now),
        shortcut("Open Finder", key(14, 2), builtIn(A::openFinder), all, root, now),
    };
    return option;
}

} // namespace

// Function-local statics: built on first use, exactly once, even when two threads ask at once.

const PresetOption& PresetOption::starter()
{
    // Later calls return this same object, so its binding ids stay constant for the life of the
    // process.
    static const PresetOption option = buildStarter();
    return option;
}

// The first call also fixes the creation time of the bindings, whether it comes directly or
// through builtInPresets().
const PresetOption& PresetOption::windows()
{
    static const PresetOption option = buildWindows();
    return option;
}

const QList<PresetOption>& PresetOption::builtInPresets()
{
    // The first call builds both presets if needed and stores copies of them, starter first. The
    // entries carry the same ids as starter() and windows() but are separate objects, so compare
    // them by id or value, not by address.
    static const QList<PresetOption> presets{starter(), windows()};
    return presets;
}

} // namespace tav
