/*
 * Runs keyboard shortcuts through the whole engine on a simulated desktop and compares two
 * results: which shortcuts ran and what Finder received. A test binds a list, plays a script, then
 * reads both. In scripts and delivered text, +x is a press and -x a release; a bare key name in a
 * script is a press and release, a duration lets simulated time pass, and *x in delivered text is
 * an autorepeat. The names of shortcuts that ran are cleared by each read, while the delivered
 * text keeps growing over a test, so later expectations include the earlier events.
 */
#include "TAV/engine/GlobalShortcutEngine.h"

#include "platform/sim/VirtualDesktop.h"

#include "support/EngineOnDesktop.h"
#include "support/PostedEvents.h"
#include "support/QtPrinters.h"
#include "fixtures/ShortcutFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tav;
using tav::test::key;
using tav::test::makeBinding;

namespace {

// A shortcut that switches the input language: it sends no keys, so what the application receives
// is only what the engine passed or replayed.
ShortcutBinding quiet(const ShortcutTrigger& trigger, const char* name)
{
    return makeBinding(trigger, ShortcutAction::simple(ShortcutAction::Kind::switchInputLanguage),
        QString::fromLatin1(name));
}

ShortcutBinding keys(std::initializer_list<const char*> names, ShortcutModifiers modifiers, const char* name)
{
    // One name makes a single-key trigger; several make a sequence to be typed in that order under
    // the same modifiers.
    QList<qint64> codes;
    for (const char* keyName : names)
        codes.append(key(keyName));
    return quiet(ShortcutTrigger::keyboard(codes, modifiers), name);
}

ShortcutBinding held(ShortcutBinding binding, double seconds)
{
    // The binding is a copy that keeps its id, trigger and name, so a hold and a normal press can
    // share a trigger and still be told apart by name.
    binding.activationMode = ShortcutActivationMode::holdToTrigger;
    binding.holdDuration = seconds;
    return binding;
}

// Joins the simulated desktop and engine to a gtest fixture, and translates the ids of shortcuts
// that ran into readable names.
class KeyboardMatchingTest : public ::testing::Test, public test::EngineOnDesktop {
protected:
    // May be called again within a test to replace the shortcuts. Call takeFired() first if
    // earlier runs matter: ids from the old list are no longer found and drop out without a
    // message.
    [[nodiscard]] bool bind(QList<ShortcutBinding> list)
    {
        bindings = std::move(list);
        return startWith(bindings);
    }

    // Names of the shortcuts that ran since the last call.
    QStringList takeFired()
    {
        // Settle before reading, so that work still pending on the desktop can report its shortcut
        // first.
        desktop.settle();
        QStringList names;
        // The exchange empties the record, so a run is reported once. Names come out in the order
        // the shortcuts ran, not the order they were bound.
        for (const QUuid& id : std::exchange(ran, {}))
            for (const ShortcutBinding& binding : std::as_const(bindings))
                if (binding.id == id)
                    names.append(binding.name);
        return names;
    }

    // Must be the list the engine was started with, because the record of runs holds ids only.
    QList<ShortcutBinding> bindings;
};

const ShortcutModifiers command = ShortcutModifiers::command;

// MARK: Keys

TEST_F(KeyboardMatchingTest, AMatchedKeyIsSwallowedWithItsRepeatsAndReleaseAndUnboundKeysPass)
{
    ASSERT_TRUE(bind({keys({"a"}, command, "Command-A")}));
    // A stays swallowed for its 700 ms of repeats and its release, although the shortcut runs
    // once. The unbound S passes even with Command down.
    desktop.play(QStringLiteral("+cmd +a 700ms -a s -cmd"));
    EXPECT_EQ(takeFired(), QStringList{QStringLiteral("Command-A")});
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+cmd +s -s -cmd"));

    desktop.play(QStringLiteral("+s 700ms -s +cmd a -cmd"));
    EXPECT_EQ(takeFired(), QStringList{QStringLiteral("Command-A")});
    // The text still holds the first script's events, hence endsWith. The held S shows that 700 ms
    // brings four repeats, so the A held equally long above did repeat.
    EXPECT_TRUE(deliveredToFinder().endsWith(QStringLiteral("+cmd +s -s -cmd +s *s *s *s -s +cmd -cmd")));
}

TEST_F(KeyboardMatchingTest, AChordSendsItsShortcutOnceEveryThreeMilliseconds)
{
    ASSERT_TRUE(bind({makeBinding(ShortcutTrigger::keyboard({key("k")}, command),
        ShortcutAction::keyboard(key("z"), ShortcutModifiers::option), QStringLiteral("cmd-k"))}));
    desktop.play(QStringLiteral("+cmd +k 700ms -k"));
    // The output is spread over time: six events 3 ms apart need 15 ms, which this covers.
    desktop.advance(0.1);
    EXPECT_EQ(takeFired(), QStringList{QStringLiteral("cmd-k")});
    desktop.play(QStringLiteral("-cmd"));
    // The held Command is lifted for Option-Z and put back; k, its repeats and release never arrive.
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+cmd -cmd +opt +z -z -opt +cmd -cmd"));
    const QList<sim::PostedEvent> posted = desktop.input().postedEvents();
    // The six are Command up, Option down, Z down and up, Option up and Command down. The first
    // press and last release of Command come from the hardware and are not counted.
    ASSERT_EQ(posted.size(), 6);
    for (qsizetype i = 1; i < posted.size(); ++i)
        EXPECT_NEAR(double(posted[i].postedAt - posted[i - 1].postedAt) / 1e9, 0.003, 1e-9) << i;
}

// MARK: Sequences

struct SequenceCase {
    // Doubles as the gtest parameter name, so it has to be unique in the suite and free of spaces.
    const char* name;
    // Adds Command-Space as a shortcut of its own, which is also the first step of the long
    // sequence. It decides whether a failed sequence runs that shortcut or gives the key back.
    bool shorterBound;
    const char* script;
    QStringList fired;
    const char* delivered;
};

class KeyboardSequenceTest : public KeyboardMatchingTest,
                             public ::testing::WithParamInterface<SequenceCase> { };

TEST_P(KeyboardSequenceTest, EndsAsTheTypedKeysSay)
{
    const SequenceCase& c = GetParam();
    QList<ShortcutBinding> list{keys({"space", "1"}, command, "long")};
    if (c.shorterBound)
        list.append(keys({"space"}, command, "short"));
    ASSERT_TRUE(bind(list));
    desktop.play(QString::fromLatin1(c.script));
    // Goes well past the one second limit, so every row has reached its final outcome and a late
    // extra run would be seen.
    desktop.advance(2);
    EXPECT_EQ(takeFired(), c.fired);
    EXPECT_EQ(deliveredToFinder(), QString::fromLatin1(c.delivered));
}

// Space is withheld in every row until the outcome is known. On a mismatch with X, the bound
// shorter shortcut consumes Space and Finder gets only X; without it Finder gets Space and then X,
// in typed order. In tooLate, Space is given back after one second, so the 1 that follows
// completes nothing and passes too.
INSTANTIATE_TEST_SUITE_P(Sequences, KeyboardSequenceTest,
    ::testing::Values(SequenceCase{"completed", true, "+cmd +space 1 -space -cmd", {"long"}, "+cmd -cmd"},
        SequenceCase{"shorterAfterTimeout", true, "+cmd space 1s -cmd", {"short"}, "+cmd -cmd"},
        SequenceCase{"shorterOnMismatch", true, "+cmd space x -cmd", {"short"}, "+cmd +x -x -cmd"},
        SequenceCase{"replayedAfterTimeout", false, "+cmd space 1s -cmd", {}, "+cmd +space -space -cmd"},
        SequenceCase{"replayedOnMismatch", false, "+cmd space x -cmd", {}, "+cmd +space -space +x -x -cmd"},
        SequenceCase{
            "replayedWhenCommandGoesUp", false, "+cmd +space -cmd -space", {}, "+cmd +space -cmd -space"},
        SequenceCase{"shorterWhenCommandGoesUp", true, "+cmd +space -cmd -space", {"short"}, "+cmd -cmd"},
        SequenceCase{"tooLate", false, "+cmd space 1s 1 -cmd", {}, "+cmd +space -space +1 -1 -cmd"},
        // Repeats of a withheld key are withheld with it: given back in order, or dropped with it.
        SequenceCase{"repeatsReplayedOnMismatch", false, "+cmd +space 700ms x -space -cmd", {},
            "+cmd +space *space *space *space +x -x -space -cmd"},
        SequenceCase{
            "repeatsDroppedWithTheShorter", true, "+cmd +space 700ms -space -cmd", {"short"}, "+cmd -cmd"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardMatchingTest, TheSequenceEndsOneSecondAfterItsFirstKeyAndAStaleTimeoutDoesNothing)
{
    ASSERT_TRUE(bind({keys({"space", "1"}, command, "long"), keys({"space"}, command, "short")}));
    // One millisecond short of the limit nothing may run; the next millisecond ends the sequence.
    desktop.play(QStringLiteral("+cmd space 999ms"));
    EXPECT_TRUE(takeFired().isEmpty());
    desktop.advance(0.001);
    EXPECT_EQ(takeFired(), QStringList{QStringLiteral("short")});

    // The first sequence's time-out comes while the second one runs.
    desktop.play(QStringLiteral("space 200ms 1 300ms space 600ms"));
    // Counted from the first Space, 1 completes that sequence at 200 ms and the second Space comes
    // at 500 ms. The first time-out would fall at 1000 ms, and the script ends at 1100 ms with the
    // second sequence still open.
    EXPECT_EQ(takeFired(), QStringList{QStringLiteral("long")});
    // Reaches 1500 ms, one second after the second Space.
    desktop.advance(0.4);
    EXPECT_EQ(takeFired(), QStringList{QStringLiteral("short")});
    desktop.play(QStringLiteral("-cmd"));
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+cmd -cmd"));
}

TEST_F(KeyboardMatchingTest, RepeatsWithheldUntilTheTimeOutAreReplayedAndLaterOnesPass)
{
    ASSERT_TRUE(bind({keys({"space", "1"}, command, "long")}));
    // Repeats come at 450 ms and then every 100 ms, so six are withheld by 990 ms. The time-out at
    // 1000 ms gives them back, and those at 1050 and 1150 ms pass directly, which makes the eight
    // expected below.
    desktop.input().setKeyRepeat(0.45, 0.1);
    desktop.play(QStringLiteral("+cmd +space 990ms"));
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+cmd"));
    desktop.play(QStringLiteral("160ms -space -cmd"));
    EXPECT_EQ(deliveredToFinder(),
        QStringLiteral("+cmd +space *space *space *space *space *space *space *space *space -space -cmd"));
    EXPECT_TRUE(takeFired().isEmpty());
}

// A prefix bound to hold shortcuts hands the outcome to the hold: the sequence waits for the
// release instead of running or replaying at its time-out, and a hold released in time runs when
// the sequence ends.
struct HeldPrefixCase {
    const char* name;
    double holdSeconds;
    const char* script;
    double runsAfter; // seconds after the script until a shortcut runs
    const char* fired; // null: nothing runs
};

class HeldPrefixSequenceTest : public KeyboardMatchingTest,
                               public ::testing::WithParamInterface<HeldPrefixCase> { };

TEST_P(HeldPrefixSequenceTest, TheHoldDecidesWhenThePrefixResolves)
{
    const HeldPrefixCase& c = GetParam();
    ASSERT_TRUE(bind({held(keys({"space"}, {}, "hold"), c.holdSeconds), keys({"space", "1"}, {}, "long")}));
    desktop.play(QString::fromLatin1(c.script));
    if (c.runsAfter > 0) {
        // Stops 2 ms early to show that nothing has run yet, then takes the last 2 ms. This pins
        // the moment of the run and not just the fact of it.
        desktop.advance(c.runsAfter - 0.002);
        EXPECT_EQ(takeFired(), QStringList{});
        desktop.advance(0.002);
    }
    EXPECT_EQ(takeFired(), c.fired ? QStringList{QString::fromLatin1(c.fired)} : QStringList{});
    desktop.advance(2);
    EXPECT_EQ(takeFired(), QStringList{});
    // Holds for all rows, including releasedTooEarly: Space is consumed even when nothing runs.
    EXPECT_EQ(deliveredToFinder(), QString());
}

// In releasedInTimeRunsAtTheTimeOut, 600 ms satisfies the 0.5 s hold, but the sequence could still
// be completed until 1 s, so the shortcut runs 0.4 s after the release. In heldPastTheTimeOut that
// limit has passed and the release runs the hold at once.
INSTANTIATE_TEST_SUITE_P(Sequences, HeldPrefixSequenceTest,
    ::testing::Values(HeldPrefixCase{"heldPastTheTimeOut", 1.0, "+space 1200ms -space", 0, "hold"},
        HeldPrefixCase{"releasedInTimeRunsAtTheTimeOut", 0.5, "+space 600ms -space", 0.4, "hold"},
        HeldPrefixCase{"releasedTooEarly", 1.0, "+space 300ms -space", 0, nullptr},
        HeldPrefixCase{"completed", 1.0, "+space 1 -space", 0, "long"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardMatchingTest, EightKeysMakeASequence)
{
    ASSERT_TRUE(bind({keys({"a", "s", "d", "f", "g", "h", "j", "k"}, command, "eight")}));
    desktop.play(QStringLiteral("+cmd a s d f g h j k -cmd"));
    EXPECT_EQ(takeFired(), QStringList{QStringLiteral("eight")});
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+cmd -cmd"));
}

TEST_F(KeyboardMatchingTest, ASequenceOfAnotherApplicationIsDroppedAndTheKeyMatchedAlone)
{
    ASSERT_TRUE(bind({keys({"space", "1"}, command, "long"), keys({"1"}, command, "one")}));
    desktop.play(QStringLiteral("+cmd space"));
    const qint32 editor = desktop.workspace().launch(QStringLiteral("com.example.editor"));
    desktop.workspace().activate(editor);
    desktop.settle();
    desktop.play(QStringLiteral("1 -cmd 1s"));
    // Space belonged to Finder, so 1 typed in the editor does not complete the long sequence and
    // matches its own shortcut instead.
    EXPECT_EQ(takeFired(), QStringList{QStringLiteral("one")});
    // Finder gets neither the withheld Space nor the release of Command, which happens while the
    // editor is active.
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+cmd"));
}

// MARK: Holds

struct HoldCase {
    double releaseAfter;
    bool withNormal;
    // An empty string means that nothing runs. It must not be null, because the test reads its
    // first character.
    const char* fired;
};

class HoldReleaseTest : public KeyboardMatchingTest, public ::testing::WithParamInterface<HoldCase> { };

TEST_P(HoldReleaseTest, TheLongestHoldReachedRunsElseTheNormalPress)
{
    const HoldCase& c = GetParam();
    QList<ShortcutBinding> list{
        held(keys({"a"}, command, "one second"), 1.0), held(keys({"a"}, command, "two seconds"), 2.0)};
    if (c.withNormal)
        list.append(keys({"a"}, command, "normal"));
    ASSERT_TRUE(bind(list));
    desktop.play(QStringLiteral("+cmd +a"));
    desktop.advance(c.releaseAfter);
    // The choice is made here, on release. Running a hold as soon as its time is reached would let
    // the one second shortcut win over the two second one.
    desktop.play(QStringLiteral("-a -cmd"));
    EXPECT_EQ(takeFired(), *c.fired ? QStringList{QString::fromLatin1(c.fired)} : QStringList{});
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+cmd -cmd"));
}

// The rows at 0.984 and 0.986, and at 1.984 and 1.986, bracket each hold's threshold, which lies
// slightly below the nominal time. Between thresholds the shorter hold wins: 1.5 s runs the one
// second shortcut. In the last row neither hold is reached and no normal press is bound, yet A is
// still kept from Finder.
INSTANTIATE_TEST_SUITE_P(Holds, HoldReleaseTest,
    ::testing::Values(HoldCase{0.4, true, "normal"}, HoldCase{0.984, true, "normal"},
        HoldCase{0.986, true, "one second"}, HoldCase{1.5, true, "one second"},
        HoldCase{1.984, true, "one second"}, HoldCase{1.986, true, "two seconds"},
        HoldCase{2.3, true, "two seconds"}, HoldCase{0.4, false, ""}));

TEST_F(KeyboardMatchingTest, AnotherKeyInterruptsAHoldAndTheHeldKeyStaysSwallowed)
{
    ASSERT_TRUE(bind({held(keys({"a"}, command, "hold"), 1.0)}));
    // A is down for 1.8 s in all, more than the hold needs, so only the S typed at 300 ms can
    // explain that nothing runs.
    desktop.play(QStringLiteral("+cmd +a 300ms s 1.5s -a -cmd"));
    EXPECT_TRUE(takeFired().isEmpty());
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+cmd +s -s -cmd"));
}

TEST_F(KeyboardMatchingTest, AfterAPartialReleaseRepeatsKeepTheHoldAndAFreshPressClearsIt)
{
    ASSERT_TRUE(bind({held(keys({"a"}, command, "hold"), 1.0)}));
    // Command up first fixes the time; A keeps repeating until it goes up.
    desktop.play(QStringLiteral("+cmd +a 1.2s -cmd 500ms -a"));
    EXPECT_EQ(takeFired(), QStringList{QStringLiteral("hold")});
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+cmd -cmd"));

    // The hold's time is reached, but after A goes up Command is still down, so nothing has run
    // yet. Pressing A again discards that hold, and the new press is too short for another.
    desktop.play(QStringLiteral("+cmd +a 1.2s -a +a -a -cmd"));
    EXPECT_TRUE(takeFired().isEmpty());
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+cmd -cmd +cmd -cmd"));
}

TEST_F(KeyboardMatchingTest, AModifierOnlyHoldRunsOnReleaseUnlessAKeyInterruptsIt)
{
    const ShortcutModifiers control = ShortcutModifiers::control;
    ASSERT_TRUE(bind({held(quiet(ShortcutTrigger::modifiersOnly(control), "hold"), 2.0),
        quiet(ShortcutTrigger::modifiersOnly(control), "tap")}));
    desktop.play(QStringLiteral("+ctrl 2s -ctrl"));
    EXPECT_EQ(takeFired(), QStringList{QStringLiteral("hold")});
    desktop.play(QStringLiteral("+ctrl 500ms -ctrl"));
    EXPECT_EQ(takeFired(), QStringList{QStringLiteral("tap")});
    // Control is down for 2.5 s, enough for the hold, but K rules out both the hold and the tap.
    desktop.play(QStringLiteral("+ctrl 1s k 1.5s -ctrl"));
    EXPECT_TRUE(takeFired().isEmpty());
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+ctrl -ctrl +ctrl -ctrl +ctrl +k -k -ctrl"));
}

// MARK: Modifier-only presses

struct ModifierCase {
    const char* script;
    // Empty when the script must run nothing.
    QStringList fired;
};

class ModifierOnlyTest : public KeyboardMatchingTest, public ::testing::WithParamInterface<ModifierCase> { };

TEST_P(ModifierOnlyTest, FiresOnTheReleaseOfExactlyTheHeldSet)
{
    const ShortcutModifiers control = ShortcutModifiers::control;
    ASSERT_TRUE(bind({quiet(ShortcutTrigger::modifiersOnly(control), "ctrl"),
        quiet(ShortcutTrigger::modifiersOnly(control | ShortcutModifiers::option), "ctrl-opt")}));
    desktop.play(QString::fromLatin1(GetParam().script));
    EXPECT_EQ(takeFired(), GetParam().fired);
    // Modifier-only presses never keep anything from the application.
    EXPECT_EQ(deliveredToFinder(), QString::fromLatin1(GetParam().script));
}

// The first release settles which set was held. After Control and Option, letting go of Option and
// typing K still runs ctrl-opt, but pressing Option again cancels it. An unbound set such as
// Control and Shift runs nothing and does not fall back to Control alone.
INSTANTIATE_TEST_SUITE_P(Presses, ModifierOnlyTest,
    ::testing::Values(ModifierCase{"+ctrl -ctrl", {"ctrl"}},
        ModifierCase{"+ctrl +opt -opt -ctrl", {"ctrl-opt"}},
        ModifierCase{"+ctrl +opt -ctrl -opt", {"ctrl-opt"}},
        ModifierCase{"+ctrl +opt -opt +opt -opt -ctrl", {}}, ModifierCase{"+ctrl +k -k -ctrl", {}},
        ModifierCase{"+ctrl +shift -shift -ctrl", {}},
        ModifierCase{"+ctrl +opt -opt +k -k -ctrl", {"ctrl-opt"}}, ModifierCase{"caps", {}}));

TEST_F(KeyboardMatchingTest, FnAloneIsSwallowedOnlyWhenBound)
{
    ASSERT_TRUE(bind({quiet(ShortcutTrigger::modifiersOnly(ShortcutModifiers::control), "ctrl")}));
    desktop.play(QStringLiteral("+fn -fn"));
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+fn -fn"));

    ASSERT_TRUE(bind({quiet(ShortcutTrigger::modifiersOnly(ShortcutModifiers::function), "fn")}));
    desktop.play(QStringLiteral("+fn -fn"));
    EXPECT_EQ(takeFired(), QStringList{QStringLiteral("fn")});
    // Only the pair from the first binding is there; the second press and release added nothing.
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+fn -fn"));
}

TEST_F(KeyboardMatchingTest, ModifiersTheOutputPutBackAreReleasedEvenWhileFnIsSwallowed)
{
    // Fn alone swallows every modifier change until all are up, Command's press included; the
    // output of Command-K puts the still-held Command back down in the application, so its
    // release must get through.
    ASSERT_TRUE(bind({quiet(ShortcutTrigger::modifiersOnly(ShortcutModifiers::function), "fn"),
        makeBinding(ShortcutTrigger::keyboard({key("k")}, command),
            ShortcutAction::keyboard(key("z"), command), QStringLiteral("cmd-k"))}));
    desktop.play(QStringLiteral("+fn +cmd -fn +k -k"));
    desktop.advance(0.1);
    // The fn shortcut does not run, because Command joined Fn before it was released.
    EXPECT_EQ(takeFired(), QStringList{QStringLiteral("cmd-k")});
    desktop.play(QStringLiteral("-cmd"));
    // The first -cmd lifts a Command whose press Finder never saw. Then comes Command-Z as the
    // output, the +cmd that restores the held key, and the hardware release, without which Command
    // would stay pressed in Finder.
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("-cmd +cmd +z -z -cmd +cmd -cmd"));
    EXPECT_THAT(desktop.workspace().heldKeys(desktop.finder()), ::testing::IsEmpty());
    EXPECT_TRUE(desktop.input().postedModifierKeys().isEmpty());
}

TEST_F(KeyboardMatchingTest, WhileFnIsSwallowedOnlyReleasesOfWhatTheOutputPutBackGetThrough)
{
    // Shift goes up while the output runs, so its restore is skipped, though the restored Command
    // still carries the Shift flag. Option pressed afterwards stays swallowed with its release.
    ASSERT_TRUE(bind({quiet(ShortcutTrigger::modifiersOnly(ShortcutModifiers::function), "fn"),
        makeBinding(ShortcutTrigger::keyboard({key("k")}, command | ShortcutModifiers::shift),
            ShortcutAction::keyboard(key("z"), command), QStringLiteral("cmd-shift-k"))}));
    // The 10 ms put Shift's release inside the output, which needs 3 ms between events. Option is
    // pressed later, after the output has finished.
    desktop.play(QStringLiteral("+fn +shift +cmd -fn +k 10ms -shift 50ms +opt -opt -k -cmd"));
    EXPECT_EQ(takeFired(), QStringList{QStringLiteral("cmd-shift-k")});
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("-cmd -shift +cmd +z -z -cmd +cmd -cmd"));
    EXPECT_THAT(desktop.workspace().heldKeys(desktop.finder()), ::testing::IsEmpty());
    EXPECT_THAT(desktop.input().postedModifierKeys(), ::testing::IsEmpty());
}

TEST_F(KeyboardMatchingTest, WhileACommittedPressWaitsASwallowedKeyKeepsItsRepeatsSwallowed)
{
    ASSERT_TRUE(bind({keys({"f5"}, {}, "f5"),
        quiet(ShortcutTrigger::modifiersOnly(ShortcutModifiers::control | ShortcutModifiers::option),
            "ctrl-opt")}));
    // Letting go of Option settles on ctrl-opt, but it waits for Control to go up. F5 keeps
    // repeating during those 800 ms, and neither the repeats nor its release may slip through in
    // the meantime.
    desktop.play(QStringLiteral("+f5 +ctrl +opt -opt 800ms -f5 -ctrl"));
    // The extra parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(takeFired(), (QStringList{QStringLiteral("f5"), QStringLiteral("ctrl-opt")}));
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+ctrl +opt -opt -ctrl"));
}

} // namespace

// MARK: § as Hyper

class SectionAsHyperTest : public KeyboardMatchingTest {
protected:
    void SetUp() override
    {
        // The trigger is § followed by K with no modifiers; the interpretation set below makes §
        // act as the Hyper key for it.
        ShortcutBinding hyper = makeBinding(ShortcutTrigger::keyboard({key("section"), key("k")}, {}),
            ShortcutAction::simple(ShortcutAction::Kind::hyperOutput), QStringLiteral("Hyper-K"));
        hyper.triggerInterpretation = ShortcutTriggerInterpretation::sectionAsHyper();
        // A fatal failure here makes gtest skip the test body, so no test runs against an engine
        // that did not start.
        ASSERT_TRUE(bind({hyper}));
    }
};

TEST_F(SectionAsHyperTest, SectionWithAKeySendsTheHyperCombinationAndNothingElse)
{
    desktop.play(QStringLiteral("+section +k -k -section"));
    desktop.advance(0.1);
    EXPECT_EQ(takeFired(), QStringList{QStringLiteral("Hyper-K")});
    // The modifiers go down around K and come up in reverse order, so K is pressed and released
    // with all four held.
    const QString hyper = QStringLiteral("+ctrl +opt +shift +cmd +k -k -cmd -shift -opt -ctrl");
    EXPECT_EQ(test::postedText(desktop), hyper);
    // The application sees the Hyper combination only, never § or the key itself.
    EXPECT_EQ(deliveredToFinder(), hyper);
    EXPECT_TRUE(desktop.input().postedModifierKeys().isEmpty());
}

TEST_F(SectionAsHyperTest, SectionReleasedBeforeTheKeyIsReplayedAndTheKeyPasses)
{
    // § must still be held when the key goes down.
    desktop.play(QStringLiteral("+section -section"));
    // Releasing § alone does not give it back yet; it stays withheld until K shows that the
    // shortcut cannot match.
    EXPECT_EQ(deliveredToFinder(), QString());
    desktop.play(QStringLiteral("+k -k"));
    EXPECT_EQ(takeFired(), QStringList{});
    // § comes before K, in the order typed, although it was delivered only once K went down.
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+§ -§ +k -k"));
}

TEST_F(SectionAsHyperTest, SectionAloneIsReplayedAtTheTimeOut)
{
    // Puts the first repeat at 5 s, beyond the end of this test, so the expected text holds no
    // repeats of §.
    desktop.input().setKeyRepeat(5, 0.1);
    desktop.play(QStringLiteral("+section"));
    desktop.advance(0.999);
    EXPECT_EQ(deliveredToFinder(), QString());
    desktop.advance(0.001);
    desktop.settle();
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+§"));
    // The press has already been given back, so the release has to follow or § would stay down in
    // Finder.
    desktop.play(QStringLiteral("-section"));
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+§ -§"));
    EXPECT_EQ(takeFired(), QStringList{});
}

TEST_F(SectionAsHyperTest, SectionUnderShiftPassesUntouched)
{
    // The trigger allows no modifiers, so with Shift down § is not withheld and K is not turned
    // into the Hyper combination.
    desktop.play(QStringLiteral("+shift +section +k -k -section -shift"));
    EXPECT_EQ(takeFired(), QStringList{});
    EXPECT_EQ(deliveredToFinder(), QStringLiteral("+shift +§ +k -k -§ -shift"));
    EXPECT_TRUE(desktop.input().postedEvents().isEmpty());
}
