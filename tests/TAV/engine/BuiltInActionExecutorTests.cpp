/*
 * Runs built-in actions through the executor and checks both the result handed to the completion
 * and what reached the outside: emitter requests, posted events, selected input sources or opened
 * applications. Tests of the mapping use a recording emitter that answers at once, while the
 * fixture joins the real emitter to a virtual desktop whose clock the test moves. On that desktop
 * an action starts with execute() or executeTargetingPointer(), and its effects are read after
 * settle() or advance() has run the queued work. An empty result means success; otherwise it holds
 * the failure whose sentence the user sees.
 */
#include "TAV/engine/BuiltInActionExecutor.h"

#include "TAV/engine/InputSourceSwitcher.h"

#include "platform/sim/VirtualDesktop.h"

#include "support/PostedEvents.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace tav;
using tav::sim::VirtualDesktop;
using tav::test::key;
using tav::test::postedText;
using Failure = BuiltInActionExecutor::Failure;
using Request = SyntheticKeyboardEmissionRequest;
using EmissionFailure = SyntheticKeyboardEmissionFailure;

namespace {

constexpr ShortcutModifiers control = ShortcutModifiers::control;
constexpr ShortcutModifiers option = ShortcutModifiers::option;
constexpr ShortcutModifiers command = ShortcutModifiers::command;
constexpr ShortcutModifiers function = ShortcutModifiers::function;

// Records requests and answers each at once with a chosen result.
class RecordingEmitter final : public SyntheticKeyboardEmitting {
public:
    // Calls the completion before returning, so a test can read the outcome right after execute()
    // without moving a clock.
    void emitRequest(const Request& request, SyntheticKeyboardEmissionCompletion completion) override
    {
        requests.append(request);
        completion(result);
    }
    void cancelPendingEmissions() override { }
    void stop() override { }

    QList<Request> requests;
    // Left at its default this means success. A test sets a failure before executing to see how
    // the executor passes it on.
    SyntheticKeyboardEmissionResult result;
};

// An action's result, from whichever thread delivers it.
class Outcome {
public:
    // The callback keeps a pointer to this object, so the Outcome has to outlive the action.
    // Results are appended rather than replaced, so a completion called twice shows up as two
    // entries and fails the comparisons.
    BuiltInActionExecutor::Completion completion()
    {
        return [this](BuiltInActionExecutor::Result result) {
            std::lock_guard lock(m_mutex);
            m_results.append(result);
        };
    }
    QList<BuiltInActionExecutor::Result> results() const
    {
        // Returns a copy made under the lock, so the caller can compare it while another thread
        // might still deliver.
        std::lock_guard lock(m_mutex);
        return m_results;
    }

private:
    // Mutable because results() is const and still has to lock.
    mutable std::mutex m_mutex;
    QList<BuiltInActionExecutor::Result> m_results;
};

using Results = QList<BuiltInActionExecutor::Result>;

// The desktop's workspace, except that Finder cannot be located.
class WorkspaceWithoutFinder final : public platform::Workspace {
public:
    // Keeps a reference only, so the wrapped workspace must outlive this object.
    explicit WorkspaceWithoutFinder(platform::Workspace& workspace)
        : m_workspace(workspace)
    {
    }
    std::optional<platform::RunningApplication> frontmostApplication() const override
    {
        return m_workspace.frontmostApplication();
    }
    platform::ObserverId observeActivations(ActivationHandler h) override
    {
        return m_workspace.observeActivations(h);
    }
    platform::ObserverId observeNotices(NoticeHandler h) override { return m_workspace.observeNotices(h); }
    void removeObserver(platform::ObserverId id) override { m_workspace.removeObserver(id); }
    // Answers "not found" for whatever identifier is asked, which covers Finder without the test
    // knowing how it is looked up.
    std::optional<QString> applicationLocation(const QString&) const override { return std::nullopt; }
    void openApplication(const QString& location, const platform::OpenConfiguration& configuration,
        std::function<void(bool)> completion) override
    {
        m_workspace.openApplication(location, configuration, std::move(completion));
    }
    bool openUrl(const QUrl& url) override { return m_workspace.openUrl(url); }

private:
    platform::Workspace& m_workspace;
};

class BuiltInActionExecutorTest : public ::testing::Test {
protected:
    // Declared first because the emitter is built from its scheduler and input and the executor
    // from its platform. Members are destroyed in reverse order, so the desktop outlives both.
    VirtualDesktop desktop;
    std::shared_ptr<SyntheticKeyboardEventEmitter> emitter
        = std::make_shared<SyntheticKeyboardEventEmitter>(desktop.scheduler(), desktop.input());
    BuiltInActionExecutor executor{emitter, desktop.platform()};
};

TEST(BuiltInActionExecutorRequests, KeyboardActionsBecomeEmitterRequestsAndOtherKindsAreNotAvailable)
{
    using Kind = ShortcutAction::Kind;
    // Clearing the code afterwards gives an action with no key at all, which is not the same as
    // key code 0.
    ShortcutAction keyboardWithoutKey = ShortcutAction::keyboard(0, command);
    keyboardWithoutKey.keyCode.reset();
    const struct {
        const char* name;
        ShortcutAction action;
        // Modifiers of a modifier-only trigger that must be let go before the output is sent.
        // Empty selects the plain request; option with key 40 and command selects
        // keyAfterModifierRelease(40, command, option).
        ShortcutModifiers released;
        // Empty means the action must be turned down before the emitter sees it.
        std::optional<Request> request;
        BuiltInActionExecutor::Result result;
    } cases[] = {
        {"key", ShortcutAction::keyboard(40, command), {}, Request::key(40, command), std::nullopt},
        {"key after a modifier-only trigger", ShortcutAction::keyboard(40, command), option,
            Request::keyAfterModifierRelease(40, command, option), std::nullopt},
        {"modifiers", ShortcutAction::modifiersOnly(control | option), {},
            Request::modifiersOnly(control | option), std::nullopt},
        {"modifiers after a modifier-only trigger", ShortcutAction::modifiersOnly(control | option), function,
            Request::modifiersOnlyAfterModifierRelease(control | option, function), std::nullopt},
        {"keyboard action without a key code", keyboardWithoutKey, {}, std::nullopt,
            Failure::syntheticKeyboard(EmissionFailure::invalidRequest)},
        {"hyper output", ShortcutAction::simple(Kind::hyperOutput), {}, std::nullopt,
            Failure::unsupportedAction()},
        {"terminal", ShortcutAction::simple(Kind::terminal), {}, std::nullopt, Failure::unsupportedAction()},
        {"volume", ShortcutAction::simple(Kind::increaseVolume), {}, std::nullopt,
            Failure::unsupportedAction()},
        {"horizontal scroll", ShortcutAction::simple(Kind::horizontalScrollLeft), {}, std::nullopt,
            Failure::unsupportedAction()},
        {"unsupported", ShortcutAction::simple(Kind::unsupported), {}, std::nullopt,
            Failure::unsupportedAction()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto emitter = std::make_shared<RecordingEmitter>();
        // Only the emitter is filled in, since none of the actions in the table gets as far as
        // another service.
        BuiltInActionExecutor::Services services;
        services.emitter = emitter;
        BuiltInActionExecutor executor(services);
        Outcome outcome;
        executor.execute(c.action, c.released, outcome.completion());
        EXPECT_EQ(outcome.results(), Results{c.result});
        // Checks the recorded list as a whole, so an extra request fails as surely as a wrong one.
        EXPECT_EQ(emitter->requests, c.request ? QList<Request>{*c.request} : QList<Request>{});
    }

    // The emitter's failure is passed on inside the keyboard failure.
    const auto failing = std::make_shared<RecordingEmitter>();
    // A full queue is the emitter's own reason for refusing. It must survive inside the executor's
    // failure, because the sentence checked below depends on it.
    failing->result = EmissionFailure::queueFull;
    BuiltInActionExecutor::Services services;
    services.emitter = failing;
    BuiltInActionExecutor executor(services);
    Outcome outcome;
    executor.execute(ShortcutAction::keyboard(40, command), {}, outcome.completion());
    EXPECT_EQ(outcome.results(), Results{Failure::syntheticKeyboard(EmissionFailure::queueFull)});
    EXPECT_EQ(outcome.results().first()->description(platform::DesktopVocabulary::macOS()),
        QStringLiteral("TAV is still sending other keyboard commands. Try again in a moment."));
}

TEST(BuiltInActionExecutorFailure, EachFailureHasItsSentence)
{
    const struct {
        Failure failure;
        const char* sentence;
        // Set only where the wording differs on Linux, as for Finder and the file manager. Left
        // null, the first sentence is expected on both.
        const char* onLinux = nullptr;
    } cases[] = {
        {Failure::syntheticKeyboard(EmissionFailure::invalidRequest), "The keyboard action is invalid."},
        {Failure::syntheticKeyboard(EmissionFailure::eventCreationFailed),
            "TAV could not prepare the keyboard command."},
        {Failure::syntheticKeyboard(EmissionFailure::eventSubmissionFailed),
            "TAV could not send the complete keyboard command."},
        {Failure::syntheticKeyboard(EmissionFailure::queueFull),
            "TAV is still sending other keyboard commands. Try again in a moment."},
        {Failure::syntheticKeyboard(EmissionFailure::emitterStopped),
            "TAV stopped before the keyboard action could complete."},
        {Failure::unsupportedAction(), "This action is not available."},
        {Failure::finderOpenFailed(), "TAV could not open Finder.", "TAV could not open the file manager."},
        {Failure::pointerTargetFailed(), "TAV could not target the Finder item beneath the pointer.",
            "TAV could not target the file manager's item beneath the pointer."},
        {Failure::inputSourceAndFallbackFailed(), "TAV could not switch the input language."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.failure.description(platform::DesktopVocabulary::macOS()), QString::fromUtf8(c.sentence));
        EXPECT_EQ(c.failure.description(platform::DesktopVocabulary::linuxDesktop()),
            QString::fromUtf8(c.onLinux ? c.onLinux : c.sentence));
    }
    // Equality has to look at the inner reason too. Otherwise the result comparisons in the other
    // tests would accept the wrong keyboard failure.
    EXPECT_NE(Failure::syntheticKeyboard(EmissionFailure::queueFull),
        Failure::syntheticKeyboard(EmissionFailure::emitterStopped));
}

TEST_F(BuiltInActionExecutorTest, KeyboardActionIsPostedThroughTheEmitter)
{
    Outcome outcome;
    executor.execute(ShortcutAction::keyboard(key("k"), command), {}, outcome.completion());
    // A full second of desktop time lets the emitter finish the sequence, including any pauses
    // between its events.
    desktop.advance(1);
    EXPECT_EQ(outcome.results(), Results{std::nullopt});
    // The modifier goes down before the key and comes up after it, so the key is pressed and
    // released with command held.
    EXPECT_EQ(postedText(desktop), QStringLiteral("+cmd +k -k -cmd"));
}

TEST(SelectNextKeyboardInputSource, SelectsTheEnabledSourceAfterTheCurrentOneAndWraps)
{
    using Source = platform::KeyboardInputSource;
    const QString a = QStringLiteral("com.example.a"), b = QStringLiteral("com.example.b"),
                  c = QStringLiteral("com.example.c");
    const struct {
        const char* name;
        // Sources without an identifier are left out before the next one is chosen. With none, a,
        // none, b and b current, the remaining list is a, b, and the step after b wraps to a.
        QList<Source> sources;
        // Empty means the system reports no current source, and then nothing is selected. A
        // current source that is merely not in the list leads to the first one instead.
        std::optional<QString> current;
        // Empty means the function must return false and leave the current source alone, as when
        // the only candidate is already current.
        std::optional<QString> selected;
    } cases[] = {
        {"first to second", {{a}, {b}, {c}}, a, b},
        {"last wraps to first", {{a}, {b}, {c}}, c, a},
        {"current not listed selects the first", {{a}, {b}}, QStringLiteral("com.example.other"), a},
        {"sources without an identifier are skipped", {{std::nullopt}, {a}, {std::nullopt}, {b}}, b, a},
        {"a single source", {{a}}, a, std::nullopt},
        {"a single source with an identifier", {{a}, {std::nullopt}}, a, std::nullopt},
        {"no current source", {{a}, {b}}, std::nullopt, std::nullopt},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        VirtualDesktop desktop;
        desktop.inputSources().setSources(t.sources, t.current);
        EXPECT_EQ(selectNextKeyboardInputSource(desktop.scheduler(), desktop.inputSources()),
            t.selected.has_value());
        // The return value alone would not show which source was picked, so the recorded selection
        // is compared too.
        EXPECT_EQ(desktop.inputSources().selections(), t.selected ? QStringList{*t.selected} : QStringList{});
    }

    VirtualDesktop desktop;
    // The desktop's default sources offer a next one, so the selection is attempted and recorded
    // even though it fails. That attempt is the single entry counted at the end.
    desktop.inputSources().setSelectFails(true);
    EXPECT_FALSE(selectNextKeyboardInputSource(desktop.scheduler(), desktop.inputSources()));
    desktop.inputSources().setSelectFails(false);
    // When the sources cannot be listed the function gives up before selecting, so no second entry
    // is recorded.
    desktop.inputSources().setListFails(true);
    EXPECT_FALSE(selectNextKeyboardInputSource(desktop.scheduler(), desktop.inputSources()));
    // Both faults are off again, so the refusal below can come only from the calling thread.
    desktop.inputSources().setListFails(false);
    // Off the main thread it refuses before touching the input sources.
    bool selected = true;
    // The flag starts as true, so a false must come from the call itself. Joining at once makes
    // the thread finish before the flag is read.
    std::thread([&] {
        selected = selectNextKeyboardInputSource(desktop.scheduler(), desktop.inputSources());
    }).join();
    EXPECT_FALSE(selected);
    EXPECT_EQ(desktop.inputSources().selections().size(), 1); // only the failed selection above
}

TEST_F(BuiltInActionExecutorTest, SwitchingInputLanguageSelectsTheNextSourceOnTheMainQueue)
{
    Outcome outcome;
    executor.execute(
        ShortcutAction::simple(ShortcutAction::Kind::switchInputLanguage), {}, outcome.completion());
    // Nothing is reported yet: the switch was only queued for the main queue, and settle() runs
    // it.
    EXPECT_TRUE(outcome.results().isEmpty());
    desktop.settle();
    EXPECT_EQ(outcome.results(), Results{std::nullopt});
    EXPECT_EQ(desktop.inputSources().currentKeyboardSourceIdentifier(),
        QStringLiteral("com.apple.keylayout.German"));
    // A direct switch must not also send the fallback's Control-Space keys, which could change the
    // source a second time.
    EXPECT_TRUE(desktop.input().postedEvents().isEmpty());
}

TEST_F(BuiltInActionExecutorTest, WithASingleSourceSwitchingFallsBackToControlSpace)
{
    // With one source there is no next one to select, so the executor has to send Control-Space
    // instead.
    desktop.inputSources().setSources(
        {{QStringLiteral("com.apple.keylayout.US")}}, QStringLiteral("com.apple.keylayout.US"));
    Outcome outcome;
    executor.execute(
        ShortcutAction::simple(ShortcutAction::Kind::switchInputLanguage), {}, outcome.completion());
    desktop.advance(1);
    // A fallback that was sent counts as success for the whole action.
    EXPECT_EQ(outcome.results(), Results{std::nullopt});
    EXPECT_EQ(postedText(desktop), QStringLiteral("+ctrl +space -space -ctrl"));

    // After a modifier-only trigger the fallback waits for that trigger's release; a failed fallback
    // fails the switch.
    const auto recording = std::make_shared<RecordingEmitter>();
    // Makes the fallback itself fail, which together with the selector below leaves no way to
    // switch.
    recording->result = EmissionFailure::eventSubmissionFailed;
    BuiltInActionExecutor::Services services;
    services.emitter = recording;
    services.selectNextInputSource = [] { return false; };
    // Runs the task at once in place of the main queue, so the whole action is over when execute()
    // returns and no desktop is needed.
    services.scheduleInputSourceAction = [](platform::Task task) { task(); };
    BuiltInActionExecutor fallback(services);
    Outcome failed;
    fallback.execute(
        ShortcutAction::simple(ShortcutAction::Kind::switchInputLanguage), option, failed.completion());
    EXPECT_EQ(recording->requests,
        QList<Request>{Request::keyAfterModifierRelease(platform::KeyCodes::space, control, option)});
    // The emitter's reason is replaced by the input source failure, so the user reads about the
    // language and not about a keyboard command they did not ask for.
    EXPECT_EQ(failed.results(), Results{Failure::inputSourceAndFallbackFailed()});
}

TEST_F(BuiltInActionExecutorTest, OpenFinderActivatesFinderOrReportsThatItCouldNot)
{
    const qint32 editor = desktop.workspace().launch(QStringLiteral("com.example.editor"));
    // Brings another application to the front first, so Finder being frontmost afterwards is the
    // work of the action.
    desktop.workspace().activate(editor);
    Outcome opened;
    executor.execute(ShortcutAction::simple(ShortcutAction::Kind::openFinder), {}, opened.completion());
    desktop.settle();
    EXPECT_EQ(opened.results(), Results{std::nullopt});
    EXPECT_EQ(desktop.workspace().frontmostApplication()->processIdentifier, desktop.finder());
    // The whole list is compared, so opening Finder twice or with another configuration would
    // fail.
    EXPECT_EQ(desktop.workspace().openedApplications(),
        (QList<sim::OpenedApplication>{
            {QString::fromLatin1(VirtualDesktop::finderLocation), {true, false}}}));

    // The desktop now refuses to open applications. Finder is still located, so this reaches the
    // open request and fails there, unlike the case below.
    desktop.workspace().setOpensApplications(false);
    Outcome refused;
    executor.execute(ShortcutAction::simple(ShortcutAction::Kind::openFinder), {}, refused.completion());
    desktop.settle();
    EXPECT_EQ(refused.results(), Results{Failure::finderOpenFailed()});

    WorkspaceWithoutFinder withoutFinder(desktop.workspace());
    // Starts empty to tell a callback that reported false from one that did not run.
    std::optional<bool> located;
    BuiltInActionExecutor::openFinder(withoutFinder, [&](bool result) { located = result; });
    // Read without settling the desktop: when Finder cannot be located, the answer comes before
    // openFinder() returns.
    EXPECT_EQ(located, false);
}

TEST_F(
    BuiltInActionExecutorTest, FinderPointerActionClicksUnderThePointerThenSendsTheKeysAfterTheClickSettles)
{
    const QPointF location(120, 80);
    Outcome outcome;
    executor.executeTargetingPointer(
        ShortcutAction::keyboard(platform::KeyCodes::downArrow, command), {}, location, outcome.completion());
    desktop.settle();
    auto posted = desktop.input().postedEvents();
    // So far there is only the press and release of the mouse button. The keys wait, giving Finder
    // time to select the item under the pointer.
    ASSERT_EQ(posted.size(), 2);
    for (const auto& p : posted) {
        EXPECT_EQ(p.event.location, location);
        EXPECT_EQ(p.event.clickState, 1);
        // The click carries no modifier flags although the action's output uses command. A click
        // with command held would act differently on the selection.
        EXPECT_EQ(p.event.flags, 0u);
        // The marker identifies the click as made by TAV, so it can be told apart from the user's
        // own clicks.
        EXPECT_EQ(p.event.userData, syntheticEventMarker);
    }
    const double clicked = desktop.now();
    // One millisecond short of the 0.04 second wait, so no key may have been posted yet.
    desktop.advance(0.039);
    EXPECT_EQ(desktop.input().postedEvents().size(), 2);
    desktop.advance(1);
    EXPECT_EQ(outcome.results(), Results{std::nullopt});
    EXPECT_EQ(postedText(desktop), QStringLiteral("+mouse0 -mouse0 +cmd +down -down -cmd"));
    posted = desktop.input().postedEvents();
    // Event 2 is the first key event, after the two mouse events. Its time is in nanoseconds, so
    // dividing by 1e9 gives seconds to compare with the time of the click.
    EXPECT_NEAR(double(posted[2].postedAt) / 1e9 - clicked, 0.04, 1e-9);
    // Posting is not enough: click and keys must both arrive at Finder, and in this order.
    EXPECT_EQ(desktop.delivered(desktop.finder()), QStringLiteral("+mouse0 -mouse0 +cmd +down -down -cmd"));
}

// If the click cannot be made on Finder, the keys must be held back as well, since they would act
// on an old selection or in another application.
TEST_F(BuiltInActionExecutorTest, FinderPointerActionSendsNothingWhenTheClickCannotLandOnFinder)
{
    const struct {
        const char* name;
        // The step of making or posting the click that the desktop will refuse. Empty leaves the
        // input working, so only the frontmost application can stop the action.
        std::optional<sim::Fault> fault;
        bool finderFrontmost;
    } cases[] = {
        {"another application came to the front", std::nullopt, false},
        {"no event source", sim::Fault::eventSourceCreation, true},
        {"click events cannot be made", sim::Fault::eventCreation, true},
        {"the click is refused", sim::Fault::sessionPost, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new desktop for each row, in place of the fixture's, so a fault or a changed frontmost
        // application does not carry over.
        VirtualDesktop desktop;
        const auto emitter
            = std::make_shared<SyntheticKeyboardEventEmitter>(desktop.scheduler(), desktop.input());
        BuiltInActionExecutor executor(emitter, desktop.platform());
        // Launching alone leaves Finder in front. Only the row about another application also
        // activates the editor.
        const qint32 editor = desktop.workspace().launch(QStringLiteral("com.example.editor"));
        if (!c.finderFrontmost)
            desktop.workspace().activate(editor);
        if (c.fault)
            desktop.input().setFault(*c.fault, true);
        Outcome outcome;
        executor.executeTargetingPointer(ShortcutAction::keyboard(platform::KeyCodes::deleteKey, command), {},
            QPointF(5, 5), outcome.completion());
        // Runs well past the 0.04 second wait, so keys that were merely delayed would show up in
        // the checks below.
        desktop.advance(1);
        EXPECT_EQ(outcome.results(), Results{Failure::pointerTargetFailed()});
        EXPECT_TRUE(desktop.input().postedEvents().isEmpty());
        // The action sends Command-Delete, so a stray delivery to the editor could remove the
        // user's text there.
        EXPECT_TRUE(desktop.workspace().deliveredEvents(editor).isEmpty());
    }
}

} // namespace
