/*
 * Plays short text scripts of modifier and key input against ModifierOnlyTriggerRuntimeState and
 * compares the transcript of its answers with an expected string. play keeps what the state does
 * not hold itself, the modifiers now down and whether a hold is pending, and calls
 * modifiersChanged first, offer only after a lookUp answer, and released once the last modifier is
 * up. Two tests are tables run through play. The last one calls offer and released directly, to
 * pair a planned hold with releases that play cannot produce.
 */
#include "TAV/engine/ModifierOnlyTriggerRuntime.h"

#include "support/QtPrinters.h"
#include "fixtures/ShortcutFixtures.h"

#include <gtest/gtest.h>

using namespace tav;
using tav::test::makeBinding;

namespace {

using ModifierChangeEffect = ModifierOnlyTriggerRuntimeState::ModifierChangeEffect;
using InputPressEffect = ModifierOnlyTriggerRuntimeState::InputPressEffect;

// Letters for modifiers: c command, s shift, o option, t control, f Fn.
ShortcutModifiers modifiers(const QString& letters)
{
    // The letters are combined as flags, so their order and repeats do not matter, and an empty
    // string gives the empty set.
    ShortcutModifiers result;
    for (const QChar letter : letters) {
        switch (letter.toLatin1()) {
        case 'c': result |= ShortcutModifiers::command; break;
        case 's': result |= ShortcutModifiers::shift; break;
        case 'o': result |= ShortcutModifiers::option; break;
        case 't': result |= ShortcutModifiers::control; break;
        case 'f': result |= ShortcutModifiers::function; break;
        // ADD_FAILURE rather than FAIL, because FAIL returns from the function and cannot be used
        // in one that returns a value. The unknown letter adds nothing to the set and the loop
        // goes on.
        default: ADD_FAILURE() << "unknown modifier " << letter.toLatin1();
        }
    }
    return result;
}

// The inverse of modifiers, with the letters in the fixed order c, s, o, t, f. A shortcut written
// "sc" is still reported as "cs", so the expected strings must use this order.
QString lettersOf(ShortcutModifiers held)
{
    QString letters;
    for (const char letter : {'c', 's', 'o', 't', 'f'})
        if (held.contains(modifiers(QString(QChar::fromLatin1(letter)))))
            letters += QChar::fromLatin1(letter);
    return letters;
}

// "cs" a normal-press shortcut on Command+Shift alone, "c*" a hold on Command alone.
QList<ShortcutBinding> shortcuts(const QStringList& specs)
{
    QList<ShortcutBinding> bindings;
    // Each spec is taken by value because the star is cut off below.
    for (QString spec : specs) {
        const bool isHold = spec.endsWith(u'*');
        if (isHold)
            spec.chop(1);
        // The star is gone by now, so "t*" and "t" give two bindings with the same trigger that
        // differ in their activation mode. Both become candidates for the same press.
        ShortcutBinding binding = makeBinding(ShortcutTrigger::modifiersOnly(modifiers(spec)),
            ShortcutAction::simple(ShortcutAction::Kind::switchInputLanguage), spec);
        if (isHold)
            binding.activationMode = ShortcutActivationMode::holdToTrigger;
        bindings.append(binding);
    }
    return bindings;
}

// Plays a script against the state the way the engine drives it and writes down what it is asked
// to do. Tokens: the modifiers held after a flags change ("c", "cs", "-" for none), "key" for a key
// or button press, "scroll" for a physical scroll. Output: "plan" (a hold to plan), "interrupt",
// "armed" (a press passed unmatched), and at each release "run(cs)", "hold", "clear" or "none",
// with "!" when the release is swallowed. The pending hold lives while planned and not cleared.
QString play(const QList<ShortcutBinding>& bindings, const QString& script)
{
    // Passed with every offer and compared again at the release, which shows that the candidate
    // carries the application that was frontmost when its modifiers went down.
    const std::optional<QString> bundle = QStringLiteral("com.example.app");
    const std::optional<qint32> process = 42;
    ModifierOnlyTriggerRuntimeState state;
    ShortcutModifiers held;
    bool hasHold = false;
    QStringList out;
    // Shared by both calls that answer with a ModifierChangeEffect. Only interrupt and planHold
    // are written down, so an ordinary press leaves no word until its release: "c -" gives just
    // "run(c)".
    const auto note = [&](ModifierChangeEffect effect) {
        if (effect == ModifierChangeEffect::interrupt) {
            hasHold = false;
            out << QStringLiteral("interrupt");
        } else if (effect == ModifierChangeEffect::planHold) {
            hasHold = true;
            out << QStringLiteral("plan");
        }
    };
    // Empty parts are skipped, so a double space in a script only sets two presses apart for the
    // reader. Both run on the same state object.
    for (const QString& token : script.split(u' ', Qt::SkipEmptyParts)) {
        if (token == QStringLiteral("key") || token == QStringLiteral("scroll")) {
            // A key or scroll leaves the held set as it is. With nothing held neither effect below
            // is expected, so "key scroll c -" writes only "run(c)".
            const InputPressEffect effect
                = token == QStringLiteral("key") ? state.inputPressed(held) : state.scrolled(held);
            if (effect == InputPressEffect::keepArmed)
                out << QStringLiteral("armed");
            if (effect == InputPressEffect::interrupt) {
                hasHold = false;
                out << QStringLiteral("interrupt");
            }
            continue;
        }
        // Kept because at the final release the held set is already empty, and released needs the
        // set that was down just before.
        const ShortcutModifiers previous = held;
        held = token == QStringLiteral("-") ? ShortcutModifiers{} : modifiers(token);
        if (!held.isEmpty()) {
            const ModifierChangeEffect effect = state.modifiersChanged(previous, held);
            note(effect);
            // Bindings are looked up only when the state asks for it. After any other answer the
            // token is finished and offer is not called.
            if (effect != ModifierChangeEffect::lookUp)
                continue;
            const ShortcutTrigger trigger = ShortcutTrigger::modifiersOnly(held);
            QList<ShortcutBinding> candidates;
            // Triggers must be equal, not merely overlap: with only a "cs" shortcut, holding "c"
            // finds no candidate. The empty list is still offered, so the state learns that this
            // set has no shortcut.
            for (const ShortcutBinding& binding : bindings)
                if (binding.trigger == trigger)
                    candidates.append(binding);
            note(state.offer(trigger, candidates, bundle, process));
            continue;
        }
        // The pending flag goes in before it is reset. Whatever the answer, no hold outlives the
        // press it was planned in.
        const ModifierOnlyRelease release = state.released(previous, hasHold);
        hasHold = false;
        QString word;
        switch (release.effect) {
        case ModifierOnlyRelease::Effect::execute:
            // The candidate is read in this case alone, as the other effects come without one.
            EXPECT_EQ(release.candidate->frontmostBundleIdentifier, bundle);
            EXPECT_EQ(release.candidate->frontmostProcessIdentifier, process);
            word = QStringLiteral("run(%1)").arg(lettersOf(release.candidate->trigger.modifiers));
            break;
        case ModifierOnlyRelease::Effect::releaseHold: word = QStringLiteral("hold"); break;
        case ModifierOnlyRelease::Effect::clearHold: word = QStringLiteral("clear"); break;
        case ModifierOnlyRelease::Effect::none: word = QStringLiteral("none"); break;
        }
        // The swallow mark is independent of the effect: an interrupted press that began with Fn
        // ends as "none!", running nothing yet still swallowing its release.
        out << word + (release.swallows ? QStringLiteral("!") : QString());
        // Every press starts from the fresh state.
        EXPECT_EQ(state, ModifierOnlyTriggerRuntimeState{});
    }
    return out.join(u' ');
}

struct TransitionCase {
    const char* label;
    QStringList shortcuts;
    const char* script;
    const char* expected;
};

TEST(ModifierOnlyTriggerRuntimeTest, APressFiresOnTheReleaseOfTheSetItCommittedTo)
{
    // Commitment begins when a modifier of the full set goes up. With "cso", the steps "cs c cs"
    // after the full set stay below it, so the last release still runs it. With "cs", the steps "s
    // cs" complete the set a second time, which interrupts, and the release then gives "none".
    const TransitionCase cases[] = {
        {"exactly the set", {"c"}, "c -", "run(c)"},
        {"no shortcut", {"c"}, "s -", "none"},
        {"a modifier without a shortcut joins", {"c"}, "c cs c -", "interrupt none"},
        {"one modifier changes for another", {"c", "o"}, "c o -", "interrupt none"},
        {"the larger set, released in either order", {"cs"}, "c cs c -  c cs s -", "run(cs) run(cs)"},
        {"a partial release commits to the larger set", {"c", "cs"}, "c cs c -", "run(cs)"},
        {"committed: the rest goes up and down", {"cso"}, "c cs cso cs c cs -", "run(cso)"},
        {"committed: the whole set again", {"cs"}, "c cs s cs -", "interrupt none"},
        {"committed: a modifier outside the set", {"cs"}, "c cs s so -", "interrupt none"},
        {"a hold is planned and released", {"c*"}, "c -", "plan hold"},
        {"a hold with a normal press", {"t*", "t"}, "t -", "plan hold"},
        {"Fn alone swallows its press", {"f"}, "f -  c -", "run(f)! none"},
        {"Fn with another modifier", {"f"}, "f fc f -", "interrupt none!"},
        {"an interrupted press ends with its release", {"c"}, "c key -  c -", "interrupt none run(c)"},
    };
    for (const TransitionCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(play(shortcuts(c.shortcuts), QString::fromLatin1(c.script)), QString::fromLatin1(c.expected));
    }
}

TEST(ModifierOnlyTriggerRuntimeTest, OtherInputInterruptsUnlessThePressIsCommitted)
{
    // The second and third rows differ only in the input after "c cs s": each key answers "armed"
    // and the shortcut still runs, while a scroll interrupts. In the last row "s" has a shortcut
    // of its own, but it is not offered a fresh start until every modifier is up.
    const TransitionCase cases[] = {
        {"a key with a modifier down", {"c"}, "c key -", "interrupt none"},
        {"a key once committed", {"cs"}, "c cs s key key -", "armed armed run(cs)"},
        {"a scroll even once committed", {"cs"}, "c cs s scroll -", "interrupt none"},
        {"a hold ends with the press", {"c*"}, "c key -", "plan interrupt none"},
        {"a committed hold stays", {"cs*"}, "c cs s key -", "plan armed hold"},
        {"nothing held", {"c"}, "key scroll c -", "run(c)"},
        {"an interruption lasts while any modifier is down", {"c", "s"}, "c key cs s -", "interrupt none"},
    };
    for (const TransitionCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(play(shortcuts(c.shortcuts), QString::fromLatin1(c.script)), QString::fromLatin1(c.expected));
    }
}

TEST(ModifierOnlyTriggerRuntimeTest, TheReleaseClearsAHoldItDoesNotFire)
{
    // The pending flag is given by hand here. play sets it whenever a hold is planned, so it could
    // not reach the second row, where a hold was offered but is no longer pending.
    const ShortcutTrigger command = ShortcutTrigger::modifiersOnly(ShortcutModifiers::command);
    const QList<ShortcutBinding> hold = shortcuts({"c*"});
    const struct {
        const char* label;
        ShortcutModifiers previous;
        bool hasModifierOnlyHold;
        ModifierOnlyRelease::Effect effect;
    } cases[] = {
        {"the hold's own release", ShortcutModifiers::command, true, ModifierOnlyRelease::Effect::releaseHold},
        {"no hold was planned", ShortcutModifiers::command, false, ModifierOnlyRelease::Effect::none},
        {"another set was released", ShortcutModifiers::shift, true, ModifierOnlyRelease::Effect::clearHold},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ModifierOnlyTriggerRuntimeState state;
        // The rows mean something only if the hold was really planned, so a failure here ends the
        // test. Neither a bundle nor a process is needed to plan one.
        ASSERT_EQ(state.offer(command, hold, std::nullopt, std::nullopt), ModifierChangeEffect::planHold);
        const ModifierOnlyRelease release = state.released(c.previous, c.hasModifierOnlyHold);
        EXPECT_EQ(release.effect, c.effect);
        EXPECT_FALSE(release.candidate);
    }

    // Without a candidate a pending modifier-only hold is cleared all the same.
    ModifierOnlyTriggerRuntimeState fresh;
    EXPECT_EQ(fresh.released(ShortcutModifiers::command, true).effect, ModifierOnlyRelease::Effect::clearHold);
}

} // namespace
