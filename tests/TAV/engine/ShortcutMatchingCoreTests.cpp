// The matching core alone, without a thread, a tap or a clock: an input script goes in, and each
// event's verdict and the effects it asks of the host come out.

#include "TAV/engine/ShortcutMatchingCore.h"

#include "platform/ModifierKeys.h"
#include "platform/sim/InputScript.h"

#include "fixtures/ShortcutFixtures.h"
#include "support/PostedEvents.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tav;
using platform::InputEvent;
using platform::InputEventType;
using tav::test::key;
using tav::test::makeBinding;

namespace {

// The active application in these tests. Its process number is the one seen in the expected
// "post4242(...)" entries.
const ApplicationIdentity editor{QStringLiteral("com.example.Editor"), 4242};

// One name gives a single-key shortcut, several give a sequence in the order written. The last
// argument names the shortcut, and that name is what the transcripts show.
ShortcutBinding keys(std::initializer_list<const char*> names, ShortcutModifiers modifiers, const char* name)
{
    QList<qint64> codes;
    for (const char* keyName : names)
        codes.append(key(keyName));
    return makeBinding(ShortcutTrigger::keyboard(codes, modifiers),
        ShortcutAction::simple(ShortcutAction::Kind::switchInputLanguage), QString::fromLatin1(name));
}

// Works on its own copy, so the binding passed in stays a normal-press one. The duration is in
// seconds.
ShortcutBinding held(ShortcutBinding binding, double seconds)
{
    binding.activationMode = ShortcutActivationMode::holdToTrigger;
    binding.holdDuration = seconds;
    return binding;
}

// Feeds a script to a core and writes down what it answered. Beyond the virtual desktop's input
// notation, "*a" is an autorepeat of a held key, "timeout" fires the last timer the core started and
// "elsewhere" sends the next event to another process.
class CoreScript {
public:
    // The core gets a function that copies events, here one that returns its argument, so that
    // withheld events can be posted later. The bindings are also kept on this side, because a
    // matched effect carries only an id and nameOf has to find its name.
    explicit CoreScript(const QList<ShortcutBinding>& bindings)
        : m_bindings(bindings)
        , m_core([](const InputEvent& event) { return std::optional<InputEvent>(event); })
    {
        // The application is set before any event is sent, so that withheld keys have a process to
        // go back to.
        m_core.setActiveApplication(editor);
        record(m_core.applyBindings(ShortcutCandidateIndex::ofActive(bindings)));
        // Whatever applying the bindings wrote is dropped, so a transcript begins with the first
        // token of its script.
        m_output.clear();
    }

    QString run(const QString& script)
    {
        for (const QString& token : script.split(u' ', Qt::SkipEmptyParts)) {
            if (token == QLatin1String("timeout")) {
                m_output.append(QStringLiteral("timeout"));
                // Uses the token of the latest timer, even if its sequence has already ended. The
                // core has to recognise a stale token, and then only the word "timeout" is
                // written.
                record(m_core.keyboardSequenceTimedOut(m_lastTimerToken));
            } else if (token == QLatin1String("elsewhere")) {
                m_nextTarget = 777;
            } else if (token.startsWith(u'*')) {
                // A repeat is a key-down event with the autorepeat flag. It goes straight to send,
                // past the script parser.
                InputEvent event = keyEvent(InputEventType::keyDown, key(qPrintable(token.mid(1))));
                event.isAutorepeat = true;
                send(token, event);
            } else {
                // One token may parse into several steps. Each event sent for it is written under
                // the same token.
                const sim::InputScript steps = sim::InputScript::parse(token);
                for (const auto& step : steps.steps())
                    play(token, step);
            }
        }
        return m_output.join(u' ');
    }

private:
    void play(const QString& token, const sim::InputScript::Step& step)
    {
        using Kind = sim::InputScript::Step::Kind;
        switch (step.kind) {
        case Kind::press:
        case Kind::release: {
            const bool down = step.kind == Kind::press;
            // A modifier's press and release are both sent as flagsChanged. The held list is
            // updated first because keyEvent reads it: the press then carries its own flag and the
            // release no longer does.
            if (platform::modifierKey(step.code)) {
                if (down)
                    m_heldModifiers.append(step.code);
                else
                    m_heldModifiers.removeAll(step.code);
                send(token, keyEvent(InputEventType::flagsChanged, step.code));
            } else {
                send(token, keyEvent(down ? InputEventType::keyDown : InputEventType::keyUp, step.code));
            }
            return;
        }
        case Kind::wait:
            // Only moves the clock. The core is not called, so it learns of the elapsed time from
            // the next event: after "+h 600ms -h" the release arrives at 100.6, beyond the 0.5 s
            // asked for.
            m_now += step.seconds;
            return;
        default:
            FAIL() << "not a step these tables use: " << token.toStdString();
        }
    }

    InputEvent keyEvent(InputEventType type, qint64 code) const
    {
        InputEvent event;
        event.type = type;
        event.keyCode = code;
        event.flags = platform::EventFlag::nonCoalesced;
        // The flags are rebuilt from the held keys for each event, with both the general flag and
        // the bit for the particular key. Only codes known as modifiers enter the list, so the
        // lookup does not return null here.
        for (const qint64 modifier : m_heldModifiers) {
            const auto* modifierKey = platform::modifierKey(modifier);
            event.flags |= modifierKey->flag | modifierKey->deviceBit;
        }
        return event;
    }

    void send(const QString& token, InputEvent event)
    {
        // Reading the target also resets it to zero, so "elsewhere" affects one event and the
        // following ones name no process again.
        event.targetProcessIdentifier = std::exchange(m_nextTarget, 0);
        const matching::Outcome outcome = m_core.handle(event, m_now);
        // The verdict is written before the effects, which gives the order seen in "+a:swallow
        // run(Command-A)".
        m_output.append(token + u':'
            + (outcome.decision == platform::TapDecision::swallow ? QStringLiteral("swallow")
                                                                  : QStringLiteral("pass")));
        record(outcome.effects);
    }

    QString nameOf(const QUuid& id) const
    {
        for (const ShortcutBinding& binding : m_bindings)
            if (binding.id == id)
                return binding.name;
        // Appears in the transcript as "run(?)" if the core names a binding it was not given,
        // which makes the comparison fail.
        return QStringLiteral("?");
    }

    // Matched and resolved executions get different words because they carry different things: the
    // first only an id, the second the binding itself. Any effect not tested for by type is
    // written as "convert".
    void record(matching::Effects effects)
    {
        for (const matching::Effect& effect : effects) {
            if (const auto* post = std::get_if<matching::PostToProcess>(&effect)) {
                m_output.append(QStringLiteral("post%1(%2)")
                                    .arg(post->processIdentifier)
                                    .arg(sim::describeEvents({post->event})));
            } else if (const auto* matched = std::get_if<matching::ExecuteMatched>(&effect)) {
                m_output.append(QStringLiteral("run(%1)").arg(nameOf(matched->bindingID)));
            } else if (const auto* resolved = std::get_if<matching::ExecuteResolved>(&effect)) {
                m_output.append(QStringLiteral("resolve(%1)").arg(resolved->binding.name));
            } else if (const auto* timer = std::get_if<matching::StartSequenceTimer>(&effect)) {
                // Only the newest token is kept, so a later "timeout" refers to the last timer
                // started.
                m_lastTimerToken = timer->token;
                m_output.append(QStringLiteral("timer(%1s)").arg(timer->delay));
            } else {
                m_output.append(QStringLiteral("convert"));
            }
        }
    }

    QList<ShortcutBinding> m_bindings;
    ShortcutMatchingCore m_core;
    QList<qint64> m_heldModifiers;
    // Seconds, advanced by wait steps alone. Events with no wait between them reach the core with
    // the same time.
    double m_now = 100;
    qint64 m_nextTarget = 0;
    quint64 m_lastTimerToken = 0;
    QStringList m_output;
};

struct CoreCase {
    const char* label;
    QList<ShortcutBinding> bindings;
    const char* script;
    const char* expected;
};

const ShortcutModifiers command = ShortcutModifiers::command;

} // namespace

TEST(ShortcutMatchingCore, AnswersEachEventWithItsVerdictAndEffects)
{
    const ShortcutBinding commandA = keys({"a"}, command, "Command-A");
    // Command-Space begins this sequence and is also the whole of the shortcut below. With both
    // bound, the first key alone does not settle which one is meant, so the timer decides.
    const ShortcutBinding longer = keys({"space", "1"}, command, "long");
    const ShortcutBinding shorter = keys({"space"}, command, "short");
    const ShortcutBinding holdH = held(keys({"h"}, command, "hold-H"), 0.5);
    // In the second case +b is swallowed too and posted after the withheld press and release of
    // space, so the application gets the three in the order they were typed. The later -b passes,
    // as nothing is withheld any more. In the hold case -h alone resolves nothing: Command belongs
    // to the shortcut as well, so the effect comes with -cmd.
    const QList<CoreCase> cases = {
        {"a match runs after the callback and its repeats and release are swallowed; others pass", {commandA},
            "+cmd +a *a -a +b -b -cmd",
            "+cmd:pass +a:swallow run(Command-A) *a:swallow -a:swallow +b:pass -b:pass -cmd:pass"},
        {"a sequence's first key is withheld and given back before a key that ends it", {longer},
            "+cmd +space -space +b -b -cmd",
            "+cmd:pass +space:swallow timer(1s) -space:swallow +b:swallow post4242(+space) "
            "post4242(-space) post4242(+b) -b:pass -cmd:pass"},
        {"the sequence's timer runs the shorter shortcut that was withheld", {longer, shorter},
            "+cmd +space -space timeout -cmd",
            "+cmd:pass +space:swallow timer(1s) -space:swallow timeout resolve(short) -cmd:pass"},
        {"a finished sequence leaves its timer stale", {longer}, "+cmd +space -space +1 -1 timeout -cmd",
            "+cmd:pass +space:swallow timer(1s) -space:swallow +1:swallow run(long) -1:swallow timeout "
            "-cmd:pass"},
        {"a hold held long enough resolves when everything it needs is released", {holdH},
            "+cmd +h 600ms -h -cmd", "+cmd:pass +h:swallow -h:swallow -cmd:pass resolve(hold-H)"},
        {"a hold released early does nothing", {holdH}, "+cmd +h 100ms -h -cmd",
            "+cmd:pass +h:swallow -h:swallow -cmd:pass"},
        {"input to a process not yet known passes, but a swallowed press keeps its release swallowed",
            {commandA}, "+cmd +a elsewhere -a -cmd",
            "+cmd:pass +a:swallow run(Command-A) -a:swallow -cmd:pass"},
    };
    for (const CoreCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new core for each case, so that no held key, clock value or timer token reaches the
        // next one.
        CoreScript core(c.bindings);
        EXPECT_EQ(core.run(QString::fromLatin1(c.script)), QString::fromLatin1(c.expected));
    }
}

TEST(ShortcutMatchingCore, GivesWithheldKeysBackWhenTheTapGoesOrTheBindingsChange)
{
    const ShortcutBinding longer = keys({"space", "1"}, command, "long");
    {
        // Driven directly and not through CoreScript, which has no token for removing the tap.
        ShortcutMatchingCore core([](const InputEvent& event) { return std::optional<InputEvent>(event); });
        core.setActiveApplication(editor);
        EXPECT_TRUE(core.applyBindings(ShortcutCandidateIndex::ofActive({longer})).empty());
        // The same event object serves for both presses. The Command flags set for the first stay
        // on it, so the space press counts as Command-Space.
        InputEvent press;
        press.type = InputEventType::flagsChanged;
        press.keyCode = key("cmd");
        press.flags = platform::EventFlag::command | platform::EventFlag::leftCommandKey;
        EXPECT_EQ(core.handle(press, 1).decision, platform::TapDecision::pass);
        press.type = InputEventType::keyDown;
        press.keyCode = key("space");
        EXPECT_EQ(core.handle(press, 1).decision, platform::TapDecision::swallow);

        // The withheld press goes back to its process once.
        const matching::Effects effects = core.tapRemoved(true);
        // The effects are indexed below, so a wrong count has to end the test first.
        ASSERT_EQ(effects.size(), 1u);
        // The press set no target process itself, so the number comes from the active application.
        // std::get throws if the effect is of another kind, which also fails the test.
        EXPECT_EQ(std::get<matching::PostToProcess>(effects[0]).processIdentifier, 4242);
        EXPECT_EQ(sim::describeEvents({std::get<matching::PostToProcess>(effects[0]).event}),
            QStringLiteral("+space"));
        // The first call handed the withheld press over and kept nothing, so a second one has
        // nothing to post.
        EXPECT_TRUE(core.tapRemoved(true).empty());
    }
    {
        // An event that cannot be copied is never given back.
        ShortcutMatchingCore core([](const InputEvent&) { return std::optional<InputEvent>(); });
        core.setActiveApplication(editor);
        (void)core.applyBindings(ShortcutCandidateIndex::ofActive({longer}));
        // No flagsChanged event comes first this time. The Command flags on the key press itself
        // are enough for it to be withheld.
        InputEvent press;
        press.type = InputEventType::keyDown;
        press.keyCode = key("space");
        press.flags = platform::EventFlag::command | platform::EventFlag::leftCommandKey;
        // The press is swallowed even though its copy failed, so the verdict does not depend on
        // the copy.
        EXPECT_EQ(core.handle(press, 1).decision, platform::TapDecision::swallow);
        // Dropping the shortcut ends the pending sequence. With no copy to post, the list of
        // effects stays empty.
        EXPECT_TRUE(core.applyBindings(ShortcutCandidateIndex::ofActive({})).empty());
    }
}
