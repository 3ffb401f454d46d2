/*
 * Exercises BindingEditorState, the editable state behind one shortcut, through its public fields
 * and methods. A state starts blank or from a stored ShortcutBinding, is changed by setters or by
 * direct field writes, and is then asked for its validation message, footer, conflict and finished
 * binding against a Stored snapshot of the saved list. Setters such as setTrigger keep dependent
 * fields consistent, so tests write fields directly when they need a combination the setters would
 * undo. Many tests are tables: a fresh state per case, one change, then the same answer checked
 * through several methods that must agree.
 */
#include "TAV/windows/editor/BindingEditorState.h"

#include "TAV/model/Identifiers.h"
#include "TAV/model/ShortcutDisplayText.h"
#include "fixtures/MixedShortcuts.h"
#include "fixtures/ShortcutFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace tav;
using namespace tav::test;

namespace {

using M = ShortcutModifiers;
using Dir = ShortcutTrigger::ScrollDirection;
using Interp = ShortcutTriggerInterpretation;
using Stored = BindingEditorState::StoredShortcuts;
namespace K = platform::KeyCodes;

// These are key codes, not characters: keyB is 11, whereas the letter B is 66 in ASCII. They are
// mixed with the K constants in the same key lists, so both must use the same numbering.
constexpr qint64 keyB = 11;
constexpr qint64 keyJ = 38;
constexpr qint64 keyK = 40;
constexpr qint64 key5 = 23;

// With nothing stored there is nothing to conflict with, so a message obtained against this
// snapshot comes from the edited fields alone.
const Stored noStoredShortcuts;

// Decodes literals holding characters outside ASCII, such as §, → and the curly quotes. The
// parenthesis makes this an ordinary call; u8 directly before a quote would be read as the
// language's string prefix instead.
QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// Command is the default so that key(K::a) is a complete, valid trigger. Cases about a bare key
// must pass {} explicitly.
ShortcutTrigger key(qint64 code, M modifiers = M::command)
{
    return ShortcutTrigger::keyboard({code}, modifiers);
}

// § comes first and the target second, with no modifiers, because the Hyper rules look at the
// first key, at the number of keys after it and at held modifiers. The trigger alone is still read
// literally; a caller also has to set the interpretation.
ShortcutTrigger sectionHyper(qint64 target)
{
    return ShortcutTrigger::keyboard({K::section, target}, {});
}

// The default name matters: a blank display name makes a specific scope invalid, so cases about
// identifiers need a name that isn't blank to fail or pass for the intended reason.
ShortcutApplication app(const char* bundleIdentifier, const char* name = "App")
{
    return {QString::fromUtf8(bundleIdentifier), QString::fromUtf8(name)};
}

/// A new shortcut that may be saved: "Open Notes", Command+A sending Command+B everywhere.
BindingEditorState validState()
{
    // Table cases begin here and break one thing, so the message they get can be traced to that
    // one change. If this baseline became invalid, its own message would show up in unrelated
    // cases.
    BindingEditorState s;
    s.name = QStringLiteral("Open Notes");
    s.setTrigger(key(K::a));
    s.action = ShortcutAction::keyboard(keyB, M::command);
    return s;
}

// The entries have to differ even when case is ignored, since a list of 64 is expected to pass
// validation and duplicates would fail it.
QList<ShortcutApplication> numberedApps(int count)
{
    return appsScope(count).applications;
}

} // namespace

// A blank state is incomplete in several ways at once: it has no name, no trigger and no action.
// The name is asked for first, and save answers with no binding rather than a partial one.
TEST(BindingEditorState, ANewShortcutOpensWithTheDefaultsAndAsksForAName)
{
    const BindingEditorState s;
    EXPECT_FALSE(s.bindingID.isNull());
    // A second state gets its own identifier. Conflict checks skip the stored shortcut with the
    // same identifier, so two new shortcuts sharing one would be taken for the same shortcut.
    EXPECT_NE(BindingEditorState().bindingID, s.bindingID);
    EXPECT_EQ(s.originalBinding, std::nullopt);
    EXPECT_EQ(s.name, QString());
    EXPECT_EQ(s.trigger, std::nullopt);
    EXPECT_EQ(s.triggerInterpretation, Interp::literal());
    EXPECT_EQ(s.activationMode, ShortcutActivationMode::normalPress);
    EXPECT_EQ(s.holdDuration, 1.0);
    EXPECT_EQ(s.action, std::nullopt);
    EXPECT_EQ(s.scopeSelection, ApplicationScopeSelection::allApplications);
    EXPECT_TRUE(s.selectedApplications.isEmpty());
    EXPECT_TRUE(s.isEnabled);
    EXPECT_EQ(s.applicationSelectionError, std::nullopt);
    EXPECT_EQ(s.persistenceError, std::nullopt);
    EXPECT_EQ(s.validationMessage(noStoredShortcuts), QStringLiteral("Give this shortcut a name."));
    EXPECT_EQ(s.saveButtonTitle(), QStringLiteral("Add Shortcut"));
    EXPECT_FALSE(s.isSaveEnabled(noStoredShortcuts));
    EXPECT_EQ(s.save(noStoredShortcuts), std::nullopt);
}

// Opening copies the stored fields as they are, apart from the hold duration, which is moved onto
// the grid of values the editor offers. The spaces around the name survive here because trimming
// belongs to save.
TEST(BindingEditorState, AStoredShortcutOpensWithItsFieldsAndItsHoldOnTheGrid)
{
    ShortcutBinding stored = makeBinding(ShortcutTrigger::mouse(3, {}), ShortcutAction::keyboard(keyB, M::command),
                                         QStringLiteral("  Back  "));
    stored.activationMode = ShortcutActivationMode::holdToTrigger;
    stored.isEnabled = false;
    stored.applicationScope = ShortcutApplicationScope::specific({app("com.example.one"), app("com.example.two")});
    const BindingEditorState s(stored);
    EXPECT_EQ(s.bindingID, stored.id);
    EXPECT_EQ(s.name, QStringLiteral("  Back  "));
    EXPECT_EQ(s.trigger, stored.trigger);
    EXPECT_EQ(s.activationMode, ShortcutActivationMode::holdToTrigger);
    EXPECT_EQ(s.action, stored.action);
    EXPECT_FALSE(s.isEnabled);
    EXPECT_EQ(s.scopeSelection, ApplicationScopeSelection::specificApplication);
    EXPECT_EQ(s.selectedApplications, stored.applicationScope.applications);
    EXPECT_EQ(s.saveButtonTitle(), QStringLiteral("Save Changes"));

    // The expected values fit steps of 0.25 within 0.5 to 3.0. For 0.63, 0.63 / 0.25 = 2.52 rounds
    // to 3 steps, giving 0.75; 1.125 is exactly 4.5 steps and goes up to 1.25. Finite values
    // outside the range are clamped, so 7 gives 3.0 and -2 gives 0.5. NaN and infinity give the
    // default 1.0, so infinity isn't treated as a very long hold.
    const struct {
        double stored;
        double opened;
    } holds[] = {
        {0.63, 0.75}, {std::numeric_limits<double>::quiet_NaN(), 1.0}, {std::numeric_limits<double>::infinity(), 1.0},
        {7, 3.0}, {0.2, 0.5}, {1.1, 1.0}, {1.125, 1.25}, {-2, 0.5}, {0.6, 0.5}, {2.9, 3.0},
    };
    for (const auto& hold : holds) {
        SCOPED_TRACE(hold.stored);
        stored.holdDuration = hold.stored;
        // Exact comparison of doubles works here because multiples of 0.25 have an exact binary
        // representation.
        EXPECT_EQ(BindingEditorState(stored).holdDuration, hold.opened);
    }
}

TEST(BindingEditorState, StoredDataTheEditorCannotRepresentIsCarriedAndReportedNotRepaired)
{
    // A hold-and-scroll shortcut keeps its mode until the trigger changes.
    ShortcutBinding scroll = makeBinding(ShortcutTrigger::scroll(Dir::up, M::option),
                                         ShortcutAction::simple(ShortcutAction::Kind::increaseVolume));
    // Scroll triggers cannot hold, so this pair of mode and trigger is one the setters would not
    // produce. It can reach the editor through stored data, and the constructor must not quietly
    // change it.
    scroll.activationMode = ShortcutActivationMode::holdToTrigger;
    BindingEditorState s(scroll);
    EXPECT_EQ(s.activationMode, ShortcutActivationMode::holdToTrigger);
    EXPECT_EQ(s.validationMessage(noStoredShortcuts), QStringLiteral("Choose a trigger that supports Hold to Trigger."));
    // Even a change of direction counts as a new trigger. setTrigger then checks the hold against
    // it and falls back to a normal press, which also removes the validation message.
    s.setTrigger(ShortcutTrigger::scroll(Dir::down, M::option));
    EXPECT_EQ(s.activationMode, ShortcutActivationMode::normalPress);
    EXPECT_EQ(s.validationMessage(noStoredShortcuts), std::nullopt);

    // A specific scope exactly as stored, blanks and duplicates included.
    ShortcutBinding scoped = makeKeyBinding();
    // The second entry repeats the first in another case and the third has a blank identifier.
    // Dropping either while opening would hide from the user that the stored scope is invalid.
    scoped.applicationScope = ShortcutApplicationScope::specific(
        {app("com.example.one"), app("COM.EXAMPLE.ONE", "Again"), app("  ", "Blank")});
    const BindingEditorState fromScoped(scoped);
    ASSERT_EQ(fromScoped.selectedApplications.size(), 3);
    EXPECT_EQ(fromScoped.selectedApplications[1].bundleIdentifier, QStringLiteral("COM.EXAMPLE.ONE"));
    EXPECT_EQ(fromScoped.selectedApplications[2].bundleIdentifier, QStringLiteral("  "));
    // The same text covers an empty list and a list with bad entries, so it appears here although
    // three applications are listed.
    EXPECT_EQ(fromScoped.validationMessage(noStoredShortcuts),
              QStringLiteral("Choose at least one application where this shortcut should work."));

    // An unsupported interpretation stays, shows as off and is reported.
    ShortcutBinding unknown = makeKeyBinding();
    unknown.triggerInterpretation = Interp::unsupported(QStringLiteral("futureMode"));
    const BindingEditorState fromUnknown(unknown);
    EXPECT_EQ(fromUnknown.triggerInterpretation, unknown.triggerInterpretation);
    // The switch has two positions for three kinds of interpretation. An unsupported one shows as
    // off, yet it isn't literal, which is why the validation message has to point it out.
    EXPECT_FALSE(fromUnknown.isSectionAsHyperOn());
    EXPECT_EQ(fromUnknown.validationMessage(noStoredShortcuts),
              QStringLiteral("This shortcut uses an unsupported trigger interpretation. Turn § as Hyper off or "
                             "record a new supported trigger."));

    // A Hyper shortcut opens without its action and needs none.
    ShortcutBinding hyper = makeBinding(sectionHyper(key5), ShortcutAction::simple(ShortcutAction::Kind::hyperOutput));
    // Without this the keys would be read literally, and the Hyper output action would then be
    // rejected. Under § as Hyper the output follows from the trigger, so the editor leaves the
    // action empty and still finds the shortcut valid.
    hyper.triggerInterpretation = Interp::sectionAsHyper();
    const BindingEditorState fromHyper(hyper);
    EXPECT_EQ(fromHyper.action, std::nullopt);
    EXPECT_EQ(fromHyper.validationMessage(noStoredShortcuts), std::nullopt);
}

// Validation gives one message at a time. Most cases break a single rule and identify its text;
// the last three break two and show that name comes before trigger, trigger before action, and
// scope before action.
TEST(BindingEditorState, ValidationReportsTheFirstFailingRuleInOrder)
{
    const QString nameRule = QStringLiteral("Give this shortcut a name.");
    const QString lengthRule = QStringLiteral("Shortcut names can contain up to 200 characters.");
    const QString triggerRule = QStringLiteral("Record a keyboard, modifier-only, mouse, or scroll trigger.");
    const QString holdRule = QStringLiteral("Choose a trigger that supports Hold to Trigger.");
    const QString scopeRule = QStringLiteral("Choose at least one application where this shortcut should work.");
    const QString actionRule = QStringLiteral("Record a keyboard command or choose a built-in action.");
    const QString scrollRule = QStringLiteral("Horizontal scrolling requires a scroll trigger.");
    // The switch can be turned on for a trigger that doesn't suit it, even a mouse button. The
    // mismatch is left for validation to explain, which is what the Hyper cases below rely on.
    const auto hyper = [](BindingEditorState& s, ShortcutTrigger trigger) {
        s.setTrigger(std::move(trigger));
        s.setSectionAsHyper(true);
    };
    // The list is written directly because addApplications drops duplicates and enforces the limit
    // of 64. Through that method the cases with 65 entries or with two spellings of one identifier
    // could not be set up.
    const auto specific = [](BindingEditorState& s, QList<ShortcutApplication> apps) {
        s.setScopeSelection(ApplicationScopeSelection::specificApplication);
        s.selectedApplications = std::move(apps);
    };
    // In a QString this takes two UTF-16 units, so 200 repeats are 400 units long and must still
    // be accepted, while 201 repeats are refused. The limit therefore can't be checked with
    // QString::size().
    const QString combinedE = u8("e\xCC\x81"); // "e" and a combining acute accent: one character
    ShortcutTrigger unsupportedTrigger;
    unsupportedTrigger.kind = ShortcutTrigger::Kind::unsupported;

    // An absent message means the state is valid and can be saved. The long names are wrapped in
    // spaces to show that the length is measured after trimming: 200 letters with five or so
    // characters of padding would otherwise exceed the limit.
    const struct {
        const char* label;
        std::function<void(BindingEditorState&)> defect;
        std::optional<QString> message;
    } cases[] = {
        {"valid", [](BindingEditorState&) {}, std::nullopt},
        {"empty name", [](BindingEditorState& s) { s.name.clear(); }, nameRule},
        {"only whitespace and newlines", [](BindingEditorState& s) { s.name = QStringLiteral(" \n\t "); }, nameRule},
        {"200 characters inside spaces", [](BindingEditorState& s) { s.name = "  " + QString(200, 'x') + "\n "; },
         std::nullopt},
        {"201 characters inside spaces", [](BindingEditorState& s) { s.name = "  " + QString(201, 'x') + "  "; },
         lengthRule},
        {"200 combined characters", [&](BindingEditorState& s) { s.name = combinedE.repeated(200); }, std::nullopt},
        {"201 combined characters", [&](BindingEditorState& s) { s.name = combinedE.repeated(201); }, lengthRule},
        {"no trigger", [](BindingEditorState& s) { s.setTrigger(std::nullopt); }, triggerRule},
        {"nine keys", [](BindingEditorState& s) { s.setTrigger(ShortcutTrigger::keyboard(QList<qint64>(9, 1), {})); },
         triggerRule},
        {"modifiers out of range", [](BindingEditorState& s) { s.setTrigger(key(K::a, M{32})); }, triggerRule},
        {"unsupported trigger", [&](BindingEditorState& s) { s.setTrigger(unsupportedTrigger); }, triggerRule},
        {"left click without modifiers", [](BindingEditorState& s) { s.setTrigger(ShortcutTrigger::mouse(0, {})); },
         triggerRule},
        {"unsupported interpretation",
         [](BindingEditorState& s) { s.triggerInterpretation = Interp::unsupported(QStringLiteral("x")); },
         u8("This shortcut uses an unsupported trigger interpretation. Turn § as Hyper off or record a new "
            "supported trigger.")},
        {"§ as Hyper on a mouse trigger", [&](BindingEditorState& s) { hyper(s, ShortcutTrigger::mouse(3, M::command)); },
         u8("§ as Hyper is available only for keyboard triggers.")},
        {"§ as Hyper without §", [&](BindingEditorState& s) { hyper(s, key(K::a, {})); },
         u8("Record § first, then press one keyboard key while holding it.")},
        // The modifiers are checked before the first key, so Shift+A is told about its modifiers.
        {"§ as Hyper on Shift+A", [&](BindingEditorState& s) { hyper(s, key(K::a, M::shift)); },
         u8("Record § without holding other modifiers, then press one keyboard key.")},
        {"§ as Hyper on § alone", [&](BindingEditorState& s) { hyper(s, key(K::section, {})); },
         u8("Keep § held and press one keyboard key.")},
        {"§ as Hyper with two targets",
         [&](BindingEditorState& s) { hyper(s, ShortcutTrigger::keyboard({K::section, K::a, keyB}, {})); },
         u8("§ as Hyper supports exactly one target key.")},
        {"§ as Hyper on § twice", [&](BindingEditorState& s) { hyper(s, sectionHyper(K::section)); },
         u8("Choose one keyboard key after §; § cannot be used as its own target key.")},
        // A target key of 128 or more is no valid trigger, so its own text never shows.
        {"§ as Hyper on target key 128", [&](BindingEditorState& s) { hyper(s, sectionHyper(128)); }, triggerRule},
        {"§ as Hyper complete, no action", [&](BindingEditorState& s) {
             // Removing the action would normally trigger actionRule, as the later "no action"
             // case shows. A complete § as Hyper trigger is exempt because its output is generated
             // from the target key.
             hyper(s, sectionHyper(key5));
             s.action.reset();
         }, std::nullopt},
        {"§ as Hyper complete, horizontal scroll action", [&](BindingEditorState& s) {
             // With a keyboard trigger this action would give scrollRule under the literal
             // interpretation. Under § as Hyper the recorded action isn't used, so it must not
             // block saving.
             hyper(s, sectionHyper(key5));
             s.action = ShortcutAction::simple(ShortcutAction::Kind::horizontalScrollLeft);
         }, std::nullopt},
        {"hold on a chord", [](BindingEditorState& s) {
             // The order and the direct write both matter. Setting the trigger last would drop the
             // hold, and setHoldToTrigger would refuse to turn it on for a chord, so holdRule
             // could not be reached.
             s.setTrigger(ShortcutTrigger::keyboard({K::a, keyB}, M::command));
             s.activationMode = ShortcutActivationMode::holdToTrigger;
         }, holdRule},
        {"no application", [&](BindingEditorState& s) { specific(s, {}); }, scopeRule},
        {"64 applications", [&](BindingEditorState& s) { specific(s, numberedApps(64)); }, std::nullopt},
        {"65 applications", [&](BindingEditorState& s) { specific(s, numberedApps(65)); }, scopeRule},
        {"blank display name", [&](BindingEditorState& s) { specific(s, {app("com.example.one", " \n")}); }, scopeRule},
        {"identifiers differing in case",
         [&](BindingEditorState& s) { specific(s, {app("com.example.one"), app("Com.Example.One", "Other")}); },
         scopeRule},
        {"a blank list while all applications is chosen", [](BindingEditorState& s) {
             // The list is kept while all applications is chosen, but it isn't part of the scope
             // then, so its blank entry must not cause scopeRule.
             s.selectedApplications = {app(" ", " ")};
         }, std::nullopt},
        {"no action", [](BindingEditorState& s) { s.action.reset(); }, actionRule},
        {"A without modifiers", [](BindingEditorState& s) { s.action = ShortcutAction::keyboard(K::a, {}); }, actionRule},
        {"Hyper output under literal",
         [](BindingEditorState& s) { s.action = ShortcutAction::simple(ShortcutAction::Kind::hyperOutput); }, actionRule},
        {"terminal", [](BindingEditorState& s) { s.action = ShortcutAction::simple(ShortcutAction::Kind::terminal); },
         actionRule},
        {"horizontal scroll on a key",
         [](BindingEditorState& s) { s.action = ShortcutAction::simple(ShortcutAction::Kind::horizontalScrollRight); },
         scrollRule},
        {"horizontal scroll on a scroll trigger", [](BindingEditorState& s) {
             // The same action fails on the keyboard trigger of validState. The trigger has to
             // change as well, and its Option modifier has no part in the horizontal scrolling
             // rule.
             s.setTrigger(ShortcutTrigger::scroll(Dir::up, M::option));
             s.action = ShortcutAction::simple(ShortcutAction::Kind::horizontalScrollRight);
         }, std::nullopt},
        {"empty name and no trigger", [](BindingEditorState& s) {
             // Both nameRule and triggerRule apply here; the name must win.
             s.name.clear();
             s.setTrigger(std::nullopt);
         }, nameRule},
        {"no trigger and no action", [](BindingEditorState& s) {
             s.setTrigger(std::nullopt);
             s.action.reset();
         }, triggerRule},
        {"no application and no action", [&](BindingEditorState& s) {
             // The scope and the action are both missing, and the scope is reported first.
             specific(s, {});
             s.action.reset();
         }, scopeRule},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        BindingEditorState s = validState();
        c.defect(s);
        EXPECT_EQ(s.validationMessage(noStoredShortcuts), c.message);
        // evaluate gathers the answers of the separate methods in one result. Comparing both
        // routes for each case guards against the two drifting apart, for example a footer that
        // shows a message while saving is still enabled.
        const BindingEditorState::Evaluation e = s.evaluate(noStoredShortcuts);
        EXPECT_EQ(e.validationMessage, c.message);
        EXPECT_EQ(e.isSaveEnabled, !c.message);
        EXPECT_EQ(s.save(noStoredShortcuts).has_value(), !c.message);
        // The false marks an ordinary hint rather than a red error. Incomplete input is shown this
        // way; conflicts and failed saves use true.
        EXPECT_EQ(e.footerMessage,
                  c.message ? std::optional(BindingEditorState::FooterMessage{*c.message, false}) : std::nullopt);
    }
}

// The cases also fix which reason wins when several apply. § as Hyper is reported before the
// scroll restriction, and nine keys are described as a chord although the trigger is invalid as
// well. The general text remains for triggers that none of the specific reasons describe.
TEST(BindingEditorState, HoldSupportAndTheReasonWhyItIsUnavailable)
{
    const QString hyperReason
        = QStringLiteral("Hyper sends its generated keyboard shortcut immediately, so Hold to Trigger is unavailable.");
    const QString unsupportedReason = QStringLiteral("Record a supported trigger before enabling Hold to Trigger.");
    const QString scrollReason = QStringLiteral("Hold to Trigger is not available for scroll triggers.");
    const QString chordReason = u8("Hold to Trigger is available for a single key, modifier-only trigger, or "
                                   "supported mouse button—not multi-key keyboard chords.");
    const QString otherReason = QStringLiteral("Hold to Trigger is not available for this trigger.");
    ShortcutTrigger unsupportedTrigger;
    unsupportedTrigger.kind = ShortcutTrigger::Kind::unsupported;
    const struct {
        const char* label;
        std::optional<ShortcutTrigger> trigger;
        Interp interpretation;
        std::optional<QString> reason; // absent: hold is supported, unless there is no trigger
    } cases[] = {
        {"no trigger", std::nullopt, Interp::literal(), std::nullopt},
        {"single key", key(K::a), Interp::literal(), std::nullopt},
        {"mouse button", ShortcutTrigger::mouse(3, {}), Interp::literal(), std::nullopt},
        {"modifiers only", ShortcutTrigger::modifiersOnly(M::control | M::option), Interp::literal(), std::nullopt},
        {"§ as Hyper", sectionHyper(key5), Interp::sectionAsHyper(), hyperReason},
        {"§ as Hyper on a scroll trigger", ShortcutTrigger::scroll(Dir::up, {}), Interp::sectionAsHyper(), hyperReason},
        {"unsupported kind", unsupportedTrigger, Interp::literal(), unsupportedReason},
        {"scroll", ShortcutTrigger::scroll(Dir::left, M::command), Interp::literal(), scrollReason},
        {"chord", ShortcutTrigger::keyboard({K::a, keyB}, M::command), Interp::literal(), chordReason},
        {"invalid chord of nine keys", ShortcutTrigger::keyboard(QList<qint64>(9, 1), {}), Interp::literal(),
         chordReason},
        {"single key, unsupported interpretation", key(K::a), Interp::unsupported(std::nullopt), otherReason},
        {"left click without modifiers", ShortcutTrigger::mouse(0, {}), Interp::literal(), otherReason},
        {"modifiers only without modifiers", ShortcutTrigger::modifiersOnly({}), Interp::literal(), otherReason},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        BindingEditorState s;
        // Trigger and interpretation are assigned directly so that the exact pair in the table is
        // judged, without setter side effects such as dropping a hold.
        s.trigger = c.trigger;
        s.triggerInterpretation = c.interpretation;
        // Without a trigger there is neither support nor a reason, so an absent reason alone must
        // not be read as permission to hold. A caller has to ask supportsHoldToTrigger as well.
        EXPECT_EQ(s.supportsHoldToTrigger(), c.trigger && !c.reason);
        EXPECT_EQ(s.holdUnavailableReason(), c.reason);
        EXPECT_EQ(s.evaluate(noStoredShortcuts).holdUnavailableReason, c.reason);
    }
}

// Follows the texts through three stages: no trigger gives no text, a literal chord gives its own
// text, and a complete Hyper trigger gives the input and the generated output joined by an arrow.
TEST(BindingEditorState, TriggerTextsAndTheGeneratedHyperOutput)
{
    BindingEditorState s;
    EXPECT_EQ(s.triggerSummaryText(), std::nullopt);
    EXPECT_EQ(s.triggerKindLabel(), std::nullopt);
    EXPECT_EQ(s.generatedHyperOutput(), std::nullopt);

    s.setTrigger(ShortcutTrigger::keyboard({K::a, keyB}, M::command));
    EXPECT_EQ(s.triggerSummaryText(), displayText(*s.trigger));
    EXPECT_EQ(s.triggerKindLabel(), QStringLiteral("Keyboard chord"));
    // A chord with modifiers has no generated output while the interpretation is literal. The
    // switch decides this, not just the number of keys.
    EXPECT_EQ(s.generatedHyperOutput(), std::nullopt);

    s.setTrigger(sectionHyper(key5));
    s.setSectionAsHyper(true);
    // The § key is dropped and the target keeps its code: the keys {§, 5} with no modifiers become
    // the single key 5 with the Hyper modifiers.
    const ShortcutTrigger output = ShortcutTrigger::keyboard({key5}, M::hyper);
    EXPECT_EQ(s.generatedHyperOutput(), output);
    EXPECT_EQ(s.triggerSummaryText(), displayText(*s.trigger) + u8(" → ") + displayText(output));
    EXPECT_EQ(s.triggerKindLabel(), u8("§ Hyper Output"));
    const BindingEditorState::Evaluation e = s.evaluate(noStoredShortcuts);
    EXPECT_EQ(e.generatedHyperOutput, output);
    EXPECT_EQ(e.triggerSummaryText, s.triggerSummaryText());
    EXPECT_EQ(e.triggerKindLabel, s.triggerKindLabel());

    // An incomplete Hyper trigger has no output; its text is the trigger's own.
    s.setTrigger(key(K::section, {}));
    EXPECT_EQ(s.generatedHyperOutput(), std::nullopt);
    EXPECT_EQ(s.triggerSummaryText(), displayText(*s.trigger));
    // The kind label depends on the switch and not on whether the trigger is complete, so it stays
    // the same while the output is absent. setTrigger has left the interpretation alone here.
    EXPECT_EQ(s.triggerKindLabel(), u8("§ Hyper Output"));
}

// The steps share one state and depend on their order, since each block begins with what the
// previous one left behind. A block added in the middle must restore a trigger that suits the next
// one.
TEST(BindingEditorState, TheSwitchesKeepTheModeConsistentWithTheTrigger)
{
    BindingEditorState s = validState();
    s.setHoldToTrigger(true);
    EXPECT_TRUE(s.isHoldToTriggerOn());
    s.setHoldToTrigger(false);
    EXPECT_EQ(s.activationMode, ShortcutActivationMode::normalPress);

    // A trigger that cannot hold turns hold off; hold cannot be turned on for it.
    s.setHoldToTrigger(true);
    // Two keys form a chord, which can't hold. setTrigger turns the hold off itself, so callers
    // don't need a second call to keep the mode valid.
    s.setTrigger(ShortcutTrigger::keyboard({K::a, keyB}, M::command));
    EXPECT_EQ(s.activationMode, ShortcutActivationMode::normalPress);
    s.setHoldToTrigger(true);
    // The request is ignored without an error. A caller that needs to know whether the hold took
    // effect must read the switch back.
    EXPECT_FALSE(s.isHoldToTriggerOn());

    // § as Hyper on turns hold off and leaves trigger and action alone.
    s.setTrigger(key(K::a));
    // This works because the trigger was changed back to a single key first. The hold must be on
    // here, otherwise the later check for a normal press would prove nothing about the Hyper
    // switch.
    s.setHoldToTrigger(true);
    // A copy taken before the switch is turned on, to show that § as Hyper leaves the recorded
    // action in place even though it doesn't use it. Turning the switch off again can then bring
    // the action back into use.
    const ShortcutAction recorded = *s.action;
    s.setSectionAsHyper(true);
    EXPECT_TRUE(s.isSectionAsHyperOn());
    EXPECT_EQ(s.triggerInterpretation, Interp::sectionAsHyper());
    EXPECT_EQ(s.activationMode, ShortcutActivationMode::normalPress);
    EXPECT_EQ(s.trigger, key(K::a));
    EXPECT_EQ(s.action, recorded);
    s.setSectionAsHyper(false);
    EXPECT_EQ(s.triggerInterpretation, Interp::literal());

    // Off from an unsupported interpretation gives literal and drops a hold that became unsupported.
    s.triggerInterpretation = Interp::unsupported(QStringLiteral("futureMode"));
    s.setTrigger(ShortcutTrigger::keyboard({K::a, keyB}, M::command));
    // Written directly because setHoldToTrigger would ignore the request for a chord. The state
    // now has a hold its trigger can't support, and turning § as Hyper off must clean that up too.
    s.activationMode = ShortcutActivationMode::holdToTrigger;
    s.setSectionAsHyper(false);
    EXPECT_EQ(s.triggerInterpretation, Interp::literal());
    EXPECT_EQ(s.activationMode, ShortcutActivationMode::normalPress);

    // dropUnsupportedHold keeps a supported hold.
    s.setTrigger(key(K::a));
    s.setHoldToTrigger(true);
    // For a single key read literally a hold is supported, so this call must leave it on. It can
    // therefore be called after a change without first checking the trigger.
    s.dropUnsupportedHold();
    EXPECT_TRUE(s.isHoldToTriggerOn());
}

TEST(BindingEditorState, ASaveErrorStaysUntilANewTriggerAnInterpretationChangeOrTheNextSave)
{
    const QString error = QStringLiteral("TAV can store up to 2000 shortcuts.");
    // The changes that clear the error are a different trigger, a change of interpretation and a
    // successful save. Editing the name, action, scope, hold or enabled switch leaves it. Setting
    // Command+A again on a state that already has Command+A also leaves it, because setTrigger
    // compares the new value with the current one.
    const struct {
        const char* label;
        std::function<void(BindingEditorState&)> change;
        bool clears;
    } cases[] = {
        {"name", [](BindingEditorState& s) { s.name = QStringLiteral("Other"); }, false},
        {"action", [](BindingEditorState& s) { s.action = ShortcutAction::keyboard(keyJ, M::command); }, false},
        {"scope", [](BindingEditorState& s) { s.addFinder(); }, false},
        {"enabled", [](BindingEditorState& s) { s.isEnabled = false; }, false},
        {"hold", [](BindingEditorState& s) { s.setHoldToTrigger(true); }, false},
        {"the same trigger again", [](BindingEditorState& s) { s.setTrigger(key(K::a)); }, false},
        {"a new trigger", [](BindingEditorState& s) { s.setTrigger(key(keyJ)); }, true},
        {"§ as Hyper on", [](BindingEditorState& s) { s.setSectionAsHyper(true); }, true},
        {"the change hook", [](BindingEditorState& s) { s.handleTriggerChange(); }, true},
        {"a save that succeeds", [](BindingEditorState& s) { EXPECT_TRUE(s.handleSaveResult(std::nullopt)); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        BindingEditorState s = validState();
        // The normal sequence is that save builds a binding, the caller tries to store it and
        // passes the outcome to handleSaveResult. Its false return tells the caller that the save
        // failed; a success, with no error text, returns true.
        ASSERT_TRUE(s.save(noStoredShortcuts));
        EXPECT_FALSE(s.handleSaveResult(error));
        // Red, and saving again stays possible.
        EXPECT_EQ(s.footerMessage(noStoredShortcuts), (BindingEditorState::FooterMessage{error, true}));
        // A storage error isn't a validation error, so it doesn't block the button. Otherwise the
        // user could not retry without first changing a field.
        EXPECT_TRUE(s.isSaveEnabled(noStoredShortcuts));
        c.change(s);
        EXPECT_EQ(s.persistenceError, c.clears ? std::nullopt : std::optional(error));
    }

    // While shown, it hides a newer validation message, which still disables saving.
    BindingEditorState s = validState();
    s.handleSaveResult(error);
    s.name.clear();
    // Two messages compete here: the save error and the missing name. The footer has room for one
    // and shows the error, while isSaveEnabled still follows validation, so the two must not be
    // derived from each other.
    const BindingEditorState::Evaluation e = s.evaluate(noStoredShortcuts);
    EXPECT_EQ(e.footerMessage, (BindingEditorState::FooterMessage{error, true}));
    EXPECT_EQ(e.footerMessage->accessibilityLabel(), QStringLiteral("Shortcut validation: ") + error);
    EXPECT_FALSE(e.isSaveEnabled);
    // The new trigger clears the save error, and the name message it was covering comes to light
    // as an ordinary hint, hence the change from true to false.
    s.setTrigger(key(keyJ));
    EXPECT_EQ(s.footerMessage(noStoredShortcuts),
              (BindingEditorState::FooterMessage{QStringLiteral("Give this shortcut a name."), false}));
}

// A conflict needs a shared trigger, activation and scope with another enabled shortcut. When
// several match, the first in the stored list is named, so the order in which the bindings below
// are put into the list is part of the test.
TEST(BindingEditorState, ConflictsNameTheFirstOtherEnabledShortcutInListOrder)
{
    const QUuid editedID = QUuid::createUuid();
    ShortcutBinding paused = makeBinding(key(keyK), ShortcutAction::keyboard(keyB, M::command), QStringLiteral("Paused"));
    // Paused comes first in the list and has Command+K for all applications. If disabled shortcuts
    // counted, it would be named in place of the expected result in the case without a scope.
    paused.isEnabled = false;
    ShortcutBinding edited = makeBinding(key(keyJ), ShortcutAction::keyboard(keyB, M::command), QStringLiteral("Edited"));
    // The identifier is what lets the state opened from this binding recognise its own stored
    // entry. A new state with the same trigger has another identifier and must report "Edited".
    edited.id = editedID;
    ShortcutBinding safari = makeBinding(key(keyK), ShortcutAction::keyboard(keyB, M::command), QStringLiteral("In Safari"));
    safari.applicationScope = appScope(QStringLiteral("com.apple.Safari"));
    ShortcutBinding chrome = makeBinding(key(keyK), ShortcutAction::keyboard(keyB, M::command), QStringLiteral("In Chrome"));
    chrome.applicationScope = appScope(QStringLiteral("com.google.Chrome"));
    ShortcutBinding hold = makeBinding(key(keyK), ShortcutAction::keyboard(keyB, M::command), QStringLiteral("Hold K"));
    hold.activationMode = ShortcutActivationMode::holdToTrigger;
    // The duration is part of what is compared, so it is set explicitly: a hold of 1.0 matches
    // this shortcut and one of 1.25 doesn't.
    hold.holdDuration = 1.0;
    ShortcutBinding hyper = makeBinding(sectionHyper(key5), ShortcutAction::simple(ShortcutAction::Kind::hyperOutput),
                                        QStringLiteral("Hyper 5"));
    hyper.triggerInterpretation = Interp::sectionAsHyper();
    // In Safari stands before In Chrome. A case below lists the applications the other way round
    // and must still get In Safari, since the stored order decides.
    const Stored stored({paused, edited, safari, chrome, hold, hyper});

    // The inner lambda keeps its own copy of the list because it runs long after this call has
    // returned; a reference to the parameter would dangle. An empty list leaves a specific scope
    // without applications.
    const auto scoped = [](QList<ShortcutApplication> apps) {
        return [apps](BindingEditorState& s) {
            s.setScopeSelection(ApplicationScopeSelection::specificApplication);
            s.addApplications(apps);
        };
    };
    // A null conflict means none is expected. Command+K as a normal press everywhere meets none:
    // Paused is off, In Safari and In Chrome have specific scopes, which don't clash with all
    // applications, and Hold K uses another activation. The last Hyper case has different
    // interpretations yet still conflicts, because the physical keys are the same.
    const struct {
        const char* label;
        std::optional<ShortcutBinding> opened;
        ShortcutTrigger trigger;
        std::function<void(BindingEditorState&)> change;
        const char* conflict;
    } cases[] = {
        {"itself", edited, key(keyJ), [](BindingEditorState&) {}, nullptr},
        {"a new copy of the edited trigger", std::nullopt, key(keyJ), [](BindingEditorState&) {}, "Edited"},
        {"only a paused one everywhere", std::nullopt, key(keyK), [](BindingEditorState&) {}, nullptr},
        {"list order, not scope order", std::nullopt, key(keyK),
         scoped({app("com.google.Chrome"), app("com.apple.Safari")}), "In Safari"},
        {"identifier in another case", std::nullopt, key(keyK), scoped({app("COM.GOOGLE.CHROME")}), "In Chrome"},
        {"another application", std::nullopt, key(keyK), scoped({app("org.mozilla.firefox")}), nullptr},
        {"the edited one moved onto it", edited, key(keyK), scoped({app("com.apple.safari")}), "In Safari"},
        {"same hold duration", std::nullopt, key(keyK),
         [](BindingEditorState& s) { s.setHoldToTrigger(true); }, "Hold K"},
        {"another hold duration", std::nullopt, key(keyK),
         [](BindingEditorState& s) {
             // The new state starts at 1.0, which would match Hold K. Moving it one step to 1.25
             // is enough to make the two distinct.
             s.setHoldToTrigger(true);
             s.holdDuration = 1.25;
         },
         nullptr},
        {"own switch off", std::nullopt, key(keyK),
         [](BindingEditorState& s) {
             // Trigger, mode and duration all match Hold K here. The conflict disappears because
             // the edited shortcut itself is off.
             s.setHoldToTrigger(true);
             s.isEnabled = false;
         },
         nullptr},
        {"§ as Hyper against § as Hyper", std::nullopt, sectionHyper(key5),
         [](BindingEditorState& s) { s.setSectionAsHyper(true); }, "Hyper 5"},
        {"the same physical keys read literally", std::nullopt, sectionHyper(key5), [](BindingEditorState&) {},
         "Hyper 5"},
        {"no application chosen yet", std::nullopt, key(keyK), scoped({}), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // With no binding this opens a new shortcut with its own identifier; with one it opens an
        // edit that ignores its stored entry.
        BindingEditorState s(c.opened);
        s.name = QStringLiteral("Mine");
        s.setTrigger(c.trigger);
        s.action = ShortcutAction::keyboard(keyB, M::command);
        // The change runs after the trigger is set, since setHoldToTrigger needs a trigger that
        // can hold and would be ignored on a blank state.
        c.change(s);
        const std::optional<ShortcutBinding> conflict = s.conflictingBinding(stored);
        EXPECT_EQ(conflict ? std::optional(conflict->name) : std::nullopt,
                  c.conflict ? std::optional(QString::fromUtf8(c.conflict)) : std::nullopt);
        if (!c.conflict)
            continue;
        const QString message
            = u8("This physical trigger and activation are already used by “") + c.conflict + u8("”.");
        EXPECT_EQ(s.validationMessage(stored), message);
        // Unlike a missing field, a conflict is red, although both come from validation and both
        // disable saving.
        EXPECT_EQ(s.footerMessage(stored), (BindingEditorState::FooterMessage{message, true}));
        EXPECT_FALSE(s.isSaveEnabled(stored));
        EXPECT_EQ(s.save(stored), std::nullopt);
        // Red even while an earlier rule supplies the message.
        s.name = QStringLiteral("   ");
        // The text and the colour are decided separately: the blank name supplies the text, while
        // the conflict still exists and keeps the footer red.
        EXPECT_EQ(s.footerMessage(stored),
                  (BindingEditorState::FooterMessage{QStringLiteral("Give this shortcut a name."), true}));
    }
}

// Compares conflictingBinding with a simple search that needs no index, over a large mixed list.
// Both must name the first matching shortcut in list order, so the data is arranged to catch an
// index that returns a later match.
TEST(BindingEditorState, TheStoredKeyIndexAnswersAsThePlainWalkOverTheList)
{
    // Paused shortcuts, a duplicate id and later copies that conflict with earlier ones.
    QList<ShortcutBinding> list = mixedShortcuts(2000);
    // Taken before anything is appended. The loops below use it to stay within the generated
    // shortcuts, because the list grows while they run.
    const qsizetype mixedCount = list.size();
    const auto extraApplication = [](qsizetype i) {
        return ShortcutApplication{QStringLiteral("com.example.extra%1").arg(i), QStringLiteral("Extra")};
    };
    for (qsizetype i = 0; i < mixedCount; i += 7)
        list[i].isEnabled = false;
    // Copies the entries 3, 53, 103 and so on up to 553, twelve in all, to the end of the list. A
    // new identifier makes each a separate shortcut, and the changed name lets the comparison tell
    // a copy from its earlier original.
    for (qsizetype i = 3; i < 600; i += 50) {
        ShortcutBinding copy = list[i];
        copy.id = QUuid::createUuid();
        copy.name += QStringLiteral(" (copy)");
        list.append(copy);
    }
    // Later shortcuts that hold only the first key the probe below asks for.
    for (qsizetype i = 3; i < mixedCount; i += 6) {
        // For shortcuts that apply everywhere a probe doesn't get an extra application, so there
        // would be nothing for such an entry to match.
        if (list[i].applicationScope.isAll())
            continue;
        // Starting at 3 in steps of 6 gives the odd multiples of 3, which are the positions where
        // the probes below put the extra application first. This entry shares the trigger but
        // applies just to that application, and it stands later in the list.
        ShortcutBinding extra = list[i];
        extra.id = QUuid::createUuid();
        extra.name += QStringLiteral(" (extra)");
        extra.applicationScope = ShortcutApplicationScope::specific({extraApplication(i)});
        list.append(extra);
    }
    // Gives two entries one identifier. It has to happen before the snapshot is built, since the
    // plain walk reads identifiers from the list itself and both sides must see the same data.
    list[5].id = list[10].id;
    const Stored stored(list);
    // Keys are worked out once per shortcut and kept by position, so storedKeys[p] belongs to
    // list[p]. The walk visits the list again for each probe and would otherwise rebuild them
    // every time.
    QList<QList<ShortcutConflictKey>> storedKeys;
    for (const ShortcutBinding& b : list)
        storedKeys.append(ShortcutConflictKey::keys(b));

    // Gives the expected answer by applying the rules directly: go through the list in order, skip
    // the edited identifier and disabled entries, and return the first shortcut that shares any
    // key.
    const auto plainWalk = [&](const BindingEditorState& s) -> std::optional<QString> {
        const auto scope = s.resolvedApplicationScope();
        // Without a trigger or a usable scope there are no keys to compare, and a disabled
        // shortcut can't conflict.
        if (!s.trigger || !scope || !s.isEnabled)
            return std::nullopt;
        const QList<ShortcutConflictKey> keys = ShortcutConflictKey::keys(
            *s.trigger, s.triggerInterpretation, s.activationMode, s.holdDuration, *scope);
        for (qsizetype p = 0; p < list.size(); ++p) {
            const ShortcutBinding& b = list[p];
            if (b.id == s.bindingID || !b.isEnabled)
                continue;
            const QList<ShortcutConflictKey>& theirs = storedKeys[p];
            // One key in common is enough. With several applications chosen, a single shared one
            // makes the shortcuts conflict.
            if (std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return theirs.contains(k); }))
                return b.name;
        }
        return std::nullopt;
    };
    // Counts the probes that found a conflict, so that the comparison can't pass merely because
    // both sides kept answering that there was none.
    int conflicts = 0;
    for (qsizetype i = 0; i < list.size(); i += 3) {
        // Each position is tried twice. As an edit the state has the stored identifier and skips
        // its own entry; as a new shortcut it has a fresh one, so the entry it was copied from can
        // itself be the conflict.
        for (bool asEdit : {true, false}) {
            BindingEditorState s = asEdit ? BindingEditorState(list[i]) : BindingEditorState();
            // The trigger goes first because setTrigger may switch a hold off. The stored
            // interpretation, mode and duration are then written directly, so the probe matches
            // the stored shortcut.
            s.setTrigger(list[i].trigger);
            s.triggerInterpretation = list[i].triggerInterpretation;
            s.activationMode = list[i].activationMode;
            s.holdDuration = list[i].holdDuration;
            s.selectedApplications = list[i].applicationScope.applications;
            s.scopeSelection = list[i].applicationScope.isAll() ? ApplicationScopeSelection::allApplications
                                                                : ApplicationScopeSelection::specificApplication;
            // A scope that also names an application of a later shortcut.
            if (i % 2 && i + 1 < list.size() && !list[i + 1].applicationScope.isAll())
                s.selectedApplications.append(list[i + 1].applicationScope.applications.last());
            // The extra application goes to the front, so the first key belongs to an entry near
            // the end of the list while later keys may match earlier ones. A lookup that stopped
            // at the first key with a match would name the wrong shortcut.
            if (i % 2 && i < mixedCount && !list[i].applicationScope.isAll())
                s.selectedApplications.prepend(extraApplication(i));
            const std::optional<ShortcutBinding> conflict = s.conflictingBinding(stored);
            const std::optional<QString> expected = plainWalk(s);
            // Names are compared, which is why the copies were renamed. The first difference ends
            // the test, and the position in the message shows which probe to repeat.
            ASSERT_EQ(conflict ? std::optional(conflict->name) : std::nullopt, expected) << "shortcut " << i;
            conflicts += expected ? 1 : 0;
        }
    }
    EXPECT_GT(conflicts, 100);
}

TEST(BindingEditorState, SaveBuildsTheShortcutFromTheFields)
{
    // A new shortcut: trimmed name, no folder, the current date.
    BindingEditorState fresh = validState();
    // Only the outer whitespace goes: the two spaces between "Open" and "my" must still be there
    // in the saved name.
    fresh.name = QStringLiteral(" \n Open  my Notes\t ");
    fresh.isEnabled = false;
    // Set before the hold is requested, because setTrigger would drop an unsupported hold and
    // setHoldToTrigger checks the current trigger. Mouse button 3 can hold.
    fresh.setTrigger(ShortcutTrigger::mouse(3, M::option));
    fresh.setHoldToTrigger(true);
    // A direct write bypasses any rounding at opening, so save has to put the value on the grid
    // itself: 1.1 / 0.25 = 4.4 rounds to 4 steps, which is 1.0.
    fresh.holdDuration = 1.1;
    // The creation date comes from the clock, so it can't be compared with a fixed value. Reading
    // the time on both sides of save gives the limits it must lie between.
    const ReferenceDate before = referenceDateNow();
    const std::optional<ShortcutBinding> created = fresh.save(noStoredShortcuts);
    const ReferenceDate after = referenceDateNow();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->id, fresh.bindingID);
    EXPECT_EQ(created->name, QStringLiteral("Open  my Notes"));
    EXPECT_EQ(created->trigger, ShortcutTrigger::mouse(3, M::option));
    EXPECT_EQ(created->triggerInterpretation, Interp::literal());
    EXPECT_EQ(created->activationMode, ShortcutActivationMode::holdToTrigger);
    EXPECT_EQ(created->holdDuration, 1.0);
    EXPECT_EQ(created->applicationScope, ShortcutApplicationScope::all());
    EXPECT_EQ(created->action, ShortcutAction::keyboard(keyB, M::command));
    EXPECT_FALSE(created->isEnabled);
    EXPECT_EQ(created->folderID, std::nullopt);
    EXPECT_GE(created->createdAt, before);
    EXPECT_LE(created->createdAt, after);

    // An edit keeps its folder and date and clears the repair flags; a specific scope is saved
    // only while it is chosen.
    ShortcutBinding stored = makeKeyBinding();
    // The folder and the creation date can't be edited through the state's fields here, so an edit
    // has to carry them over from the original. Losing them would move the shortcut out of its
    // folder.
    stored.folderID = QUuid::createUuid();
    // Both flags are set so that the save has something to clear. The editor has checked the
    // fields by then, and the saved binding is no longer marked for repair.
    stored.decodingRequiresRepair = true;
    stored.decodingRepairRequiresAttention = true;
    stored.applicationScope = ShortcutApplicationScope::specific({app("com.example.one")});
    BindingEditorState edit(stored);
    // Halfway between two steps, at 4.5 times 0.25, the value is rounded up to 1.25, as it is when
    // a stored shortcut is opened.
    edit.holdDuration = 1.125;
    std::optional<ShortcutBinding> saved = edit.save(noStoredShortcuts);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->folderID, stored.folderID);
    EXPECT_EQ(saved->createdAt, stored.createdAt);
    EXPECT_FALSE(saved->decodingRequiresRepair);
    EXPECT_FALSE(saved->decodingRepairRequiresAttention);
    EXPECT_EQ(saved->applicationScope, stored.applicationScope);
    EXPECT_EQ(saved->holdDuration, 1.25);
    // The application list stays in the state, but the second save must use the all-applications
    // scope. save can be called again on the same state and reads the fields as they are at that
    // moment.
    edit.setScopeSelection(ApplicationScopeSelection::allApplications);
    saved = edit.save(noStoredShortcuts);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->applicationScope, ShortcutApplicationScope::all());

    // Hold chosen, then a trigger recorded that cannot hold.
    BindingEditorState chord = validState();
    // The reverse order of the mouse example: here the trigger arrives after the hold and can't
    // support it. The setter has already corrected the mode, so the save goes through without
    // holdRule.
    chord.setHoldToTrigger(true);
    chord.setTrigger(ShortcutTrigger::keyboard({K::a, keyB}, M::command));
    ASSERT_TRUE(chord.save(noStoredShortcuts));
    EXPECT_EQ(chord.save(noStoredShortcuts)->activationMode, ShortcutActivationMode::normalPress);
}

TEST(BindingEditorState, SaveTurnsOutputsIntoTheirCurrentForm)
{
    // Under § as Hyper the action is the Hyper output, whatever was recorded before.
    BindingEditorState hyper = validState();
    // validState recorded Command+B as its action and it is still there. The saved binding has to
    // contain the Hyper output in its place.
    hyper.setTrigger(sectionHyper(key5));
    hyper.setSectionAsHyper(true);
    const std::optional<ShortcutBinding> hyperSaved = hyper.save(noStoredShortcuts);
    ASSERT_TRUE(hyperSaved);
    EXPECT_EQ(hyperSaved->action, ShortcutAction::simple(ShortcutAction::Kind::hyperOutput));
    EXPECT_EQ(hyperSaved->triggerInterpretation, Interp::sectionAsHyper());
    // With no action at all the result must be the same as before, which shows that the recorded
    // one had no influence.
    hyper.action.reset();
    std::optional<ShortcutBinding> savedAgain = hyper.save(noStoredShortcuts);
    ASSERT_TRUE(savedAgain);
    // A new shortcut is dated when it is saved; the clock may have moved between the two saves.
    savedAgain->createdAt = hyperSaved->createdAt;
    // Compares the whole binding, identifier included: saving twice from one state describes the
    // same shortcut and doesn't create a second one.
    EXPECT_EQ(savedAgain, hyperSaved);

    // The two silent renames.
    BindingEditorState finder = validState();
    finder.name = QStringLiteral("open file EXPLORER");
    // The name is replaced when it matches regardless of case and the action opens Finder. The odd
    // capitals in the name above are there to show that the match ignores case.
    finder.action = ShortcutAction::simple(ShortcutAction::Kind::openFinder);
    ASSERT_TRUE(finder.save(noStoredShortcuts));
    EXPECT_EQ(finder.save(noStoredShortcuts)->name, QStringLiteral("Open Finder"));

    BindingEditorState language = validState();
    language.setTrigger(ShortcutTrigger::modifiersOnly(M::control | M::option));
    // Control+Space as the output of a trigger made of Control and Option alone is saved as the
    // built-in action for switching the input language.
    language.action = ShortcutAction::keyboard(K::space, M::control);
    ASSERT_TRUE(language.save(noStoredShortcuts));
    EXPECT_EQ(language.save(noStoredShortcuts)->action, ShortcutAction::simple(ShortcutAction::Kind::switchInputLanguage));
    // With Command+A as the trigger, the same Control+Space action is saved unchanged. The
    // conversion depends on trigger and action together, so it must not be applied to the action
    // by itself.
    language.setTrigger(key(K::a));
    EXPECT_EQ(language.save(noStoredShortcuts)->action, ShortcutAction::keyboard(K::space, M::control));
}

// Additions compare identifiers without regard to case and keep the order in which applications
// were given. A repeated one is skipped silently if something new was added, and reported if
// nothing was. Going over the limit or including an invalid entry rejects the whole batch.
TEST(BindingEditorState, AddingApplicationsKeepsTheListFreeOfDuplicatesAndWithin64)
{
    const QString single = QStringLiteral("That application is already selected.");
    const QString plural = QStringLiteral("Those applications are already selected.");
    const QString limit = QStringLiteral("A shortcut can target up to 64 applications.");
    const QString invalid = QStringLiteral("TAV could not validate one or more selected application bundles.");
    const QList<ShortcutApplication> two = {app("com.example.one"), app("com.example.two")};
    const struct {
        const char* label;
        QList<ShortcutApplication> listed;
        // Adding one application to 63 reaches 64 and succeeds, while adding two would make 65 and
        // adds neither. The limit isn't met by taking just the part that fits.
        std::function<void(BindingEditorState&)> add;
        QStringList identifiers; // empty: the list is unchanged
        std::optional<QString> message;
    } cases[] = {
        {"Finder", {}, [](BindingEditorState& s) { s.addFinder(); }, {"com.apple.finder"}, std::nullopt},
        {"Finder again", {app("COM.APPLE.FINDER")}, [](BindingEditorState& s) { s.addFinder(); }, {}, single},
        {"three with one listed", two,
         [](BindingEditorState& s) {
             // The middle entry is already listed in another case and is left out. The two new
             // ones follow the existing entries in the given order, and no message appears.
             s.addApplications({app("com.example.three"), app("COM.EXAMPLE.TWO"), app("com.example.four")});
         },
         {"com.example.one", "com.example.two", "com.example.three", "com.example.four"}, std::nullopt},
        {"two, both listed", two,
         [](BindingEditorState& s) { s.addApplications({app("com.example.two"), app("Com.Example.One")}); }, {},
         plural},
        {"one, listed", two, [](BindingEditorState& s) { s.addApplications({app("com.example.ONE")}); }, {}, single},
        {"one given twice", {},
         [](BindingEditorState& s) { s.addApplications({app("com.example.one"), app("COM.example.one")}); },
         {"com.example.one"}, std::nullopt},
        {"63 and 2", numberedApps(63),
         [](BindingEditorState& s) { s.addApplications({app("com.example.new1"), app("com.example.new2")}); }, {},
         limit},
        {"63 and 1", numberedApps(63), [](BindingEditorState& s) { s.addApplications({app("com.example.new1")}); },
         [] {
             // Builds the expected list on the spot, in a lambda that is called at once: the 63
             // existing identifiers followed by the new one, 64 in total.
             QStringList ids;
             for (const ShortcutApplication& a : numberedApps(63))
                 ids.append(a.bundleIdentifier);
             ids.append(QStringLiteral("com.example.new1"));
             return ids;
         }(),
         std::nullopt},
        {"one bad among good ones", {},
         [](BindingEditorState& s) { s.addChosenApplications({app("com.example.one"), std::nullopt, app("com.example.two")}); },
         {}, invalid},
        {"chosen, all good", {},
         [](BindingEditorState& s) { s.addChosenApplications({app("com.example.one"), app("com.example.two")}); },
         {"com.example.one", "com.example.two"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        BindingEditorState s;
        s.setScopeSelection(ApplicationScopeSelection::specificApplication);
        s.selectedApplications = c.listed;
        // An old message is put in first, so that a successful addition must clear it and a failed
        // one must replace it. With an empty field a missing reset would go unnoticed.
        s.applicationSelectionError = QStringLiteral("An earlier message.");
        c.add(s);
        QStringList identifiers;
        for (const ShortcutApplication& a : s.selectedApplications)
            identifiers.append(a.bundleIdentifier);
        QStringList listed;
        for (const ShortcutApplication& a : c.listed)
            listed.append(a.bundleIdentifier);
        // An empty expectation stands for an unchanged list, so the identifiers present beforehand
        // are used for the comparison.
        EXPECT_EQ(identifiers, c.identifiers.isEmpty() ? listed : c.identifiers);
        EXPECT_EQ(s.applicationSelectionError, c.message);
    }

    // Nothing given (a chooser that answered no path) changes nothing.
    BindingEditorState s;
    s.applicationSelectionError = QStringLiteral("An earlier message.");
    // An empty batch is different from one that contains just duplicates: it produces no message
    // and even leaves the earlier one in place, as cancelling a chooser should have no effect.
    s.addApplications({});
    s.addChosenApplications({});
    EXPECT_TRUE(s.selectedApplications.isEmpty());
    EXPECT_EQ(s.applicationSelectionError, QStringLiteral("An earlier message."));
}

TEST(BindingEditorState, FinderRemovalAndThePicker)
{
    BindingEditorState s = validState();
    EXPECT_TRUE(s.canAddFinder());
    s.setScopeSelection(ApplicationScopeSelection::specificApplication);
    // A specific scope without applications can't be turned into a scope, so there is no value.
    // This differs from all applications, which is a valid scope without a list.
    EXPECT_EQ(s.resolvedApplicationScope(), std::nullopt);
    s.addFinder();
    EXPECT_FALSE(s.canAddFinder());
    EXPECT_EQ(s.selectedApplications, QList<ShortcutApplication>{BindingEditorState::finderApplication()});
    EXPECT_EQ(s.selectedApplications.first().displayName, QStringLiteral("Finder"));

    // Removal ignores case, takes every entry with the identifier and clears the message.
    s.selectedApplications = {app("com.example.one"), app("com.example.two"), app("COM.EXAMPLE.ONE", "Again")};
    s.applicationSelectionError = QStringLiteral("That application is already selected.");
    // The first and third entries differ in case from each other and from the argument, and both
    // must go. Removing just the first match would leave a duplicate behind.
    s.removeApplication(QStringLiteral("Com.Example.One"));
    ASSERT_EQ(s.selectedApplications.size(), 1);
    EXPECT_EQ(s.selectedApplications.first().bundleIdentifier, QStringLiteral("com.example.two"));
    EXPECT_EQ(s.applicationSelectionError, std::nullopt);

    // The picker clears the message and never the list, which is saved only while chosen.
    s.applicationSelectionError = QStringLiteral("That application is already selected.");
    s.setScopeSelection(ApplicationScopeSelection::allApplications);
    EXPECT_EQ(s.applicationSelectionError, std::nullopt);
    // The list survives the move to all applications, so switching back below restores the earlier
    // choice without selecting the application again.
    EXPECT_EQ(s.selectedApplications.size(), 1);
    EXPECT_EQ(s.resolvedApplicationScope(), ShortcutApplicationScope::all());
    s.setScopeSelection(ApplicationScopeSelection::specificApplication);
    EXPECT_EQ(s.resolvedApplicationScope(), ShortcutApplicationScope::specific({app("com.example.two")}));
    EXPECT_EQ(s.evaluate(noStoredShortcuts).resolvedApplicationScope, s.resolvedApplicationScope());
}

// These texts are fixed identifiers for the two choices. Renaming an enumerator must not change
// them, or text written with the old value could no longer be read back.
TEST(BindingEditorState, ScopeSelectionRawValues)
{
    EXPECT_EQ(rawValue(ApplicationScopeSelection::allApplications), QStringLiteral("allApplications"));
    EXPECT_EQ(rawValue(ApplicationScopeSelection::specificApplication), QStringLiteral("specificApplication"));
    // Goes through the list of selections and checks that converting to text and back returns the
    // same value.
    for (ApplicationScopeSelection selection : allApplicationScopeSelections)
        EXPECT_EQ(applicationScopeSelection(rawValue(selection)), selection);
    // Reading is exact: a different case, an added letter or a leading space gives no value.
    // Nothing is trimmed or replaced by a default, so the caller has to handle the absent result.
    for (const char* text : {"", "AllApplications", "specificApplications", " allApplications"})
        EXPECT_EQ(applicationScopeSelection(QString::fromUtf8(text)), std::nullopt) << text;
}
