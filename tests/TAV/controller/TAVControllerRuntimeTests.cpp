// The runtime decision: the refresh over permissions, pauses and tap starts,
// restarts, the access request with its poll, the activation refresh, sleep
// and session suspensions, listener reports and recorder failures.

#include "TAV/controller/NotificationCenter.h"
#include "support/ControllerFixture.h"

#include <gmock/gmock.h>

namespace tav::test {
namespace {

using Permission = TAVController::PermissionState;
using Pane = platform::PrivacySettingsPane;

// Checks which engine calls follow from the permissions, the pauses and the last known listener
// state, and what the controller publishes with them. A test sets the permissions, triggers a
// refresh, request, notice or report, and reads the result through observe(), which also empties
// the call list. Setting a permission alone changes nothing until the controller reads it again.
// Time moves only through desktop.advance(), so poll and delay times can be checked exactly, and
// desktop.settle() lets posted notices and reports arrive.
const QString tapFailed = QStringLiteral(
    "macOS reports both permissions are enabled, but TAV could not begin monitoring input. Quit and reopen "
    "TAV, then review its two privacy entries if the problem continues.");
const QString needsOutput = QStringLiteral(
    "TAV still needs Shortcut Output. Enable the missing access in System Settings, then return to TAV.");
const QString needsMonitoring = QStringLiteral(
    "TAV still needs Input Monitoring. Enable the missing access in System Settings, then return to TAV.");
// Appears with two kinds: ready after a refresh, and warning after a failure report from the
// listener.
const QString needsBoth = QStringLiteral(
    "Allow Input Monitoring so TAV can detect your triggers, and Shortcut Output so it can send only the "
    "actions you configure.");
const QString requesting = QStringLiteral("Requesting access for this exact running TAV build…");

// The count is 1 because SetUp stores a single shortcut.
const QString update = QStringLiteral("updateBindings(1)");
// Expected on the first start, on a forced refresh, after a permission change and after a failed
// start.
const QString restart = QStringLiteral("restart");
// Expected when the listener is merely not running: permissions unchanged, no force and no failure
// left to retry.
const QString start = QStringLiteral("start");
const QString stop = QStringLiteral("stop");
// Asked when the controller believes the listener is running and has no reason to restart it. The
// answer decides whether a start follows.
const QString tapQuery = QStringLiteral("isEventTapEnabled");

/// What a runtime change did: the engine calls it made and the published state after it.
struct Observed {
    // Order matters in the comparison: the new shortcuts must reach the engine before it starts.
    QStringList calls;
    bool listenerActive;
    Permission permission;
    bool needsAccessRepair;
    StatusLine status;
    bool operator==(const Observed&) const = default;
};

// googletest finds this function through the namespace of Observed, so it has to stay beside the
// type. It makes a failed comparison readable.
void PrintTo(const Observed& observed, std::ostream* out)
{
    *out << ::testing::PrintToString(observed.calls) << ", listenerActive " << observed.listenerActive << ", "
         << (observed.permission == Permission::granted ? "granted" : "required") << ", needsAccessRepair "
         << observed.needsAccessRepair << ", " << ::testing::PrintToString(observed.status);
}

class ControllerRuntime : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // Stored before any controller exists, so the tests begin with something to listen for
        // unless they remove the file.
        writeShortcuts({makeKeyBinding()});
    }

    // Taking the calls empties the list, so a second observe() reports just what happened since
    // the first.
    Observed observe()
    {
        return {engine->takeCalls(), controller->listenerActive(), controller->permissionState(),
            controller->needsAccessRepair(), controller->statusLine()};
    }
};

TEST_F(ControllerRuntime, FirstRefreshOverPermissionsPausesAndTapStarts)
{
    enum class Pause { none, sheet, sleep };
    struct Case {
        const char* label;
        bool listen, post;
        Pause pause;
        /// Absent: the row holds whether the tap starts or not.
        std::optional<bool> startSucceeds;
        Observed expected;
    };
    // A missing permission or a pause leads to a lone stop, without an update. A pause also
    // decides the status text: with the sheet open the line is `paused` even if both permissions
    // are missing. The permission state is still reported truthfully during a pause. With both
    // permissions but a tap that fails, the state falls back to required and asks for repair.
    const QList<Case> cases = {
        {"both, tap starts", true, true, Pause::none, true,
            {{update, restart}, true, Permission::granted, false, {StatusKind::ready, listening}}},
        {"both, tap fails", true, true, Pause::none, false,
            {{update, restart}, false, Permission::required, true, {StatusKind::error, tapFailed}}},
        {"no output", true, false, Pause::none, std::nullopt,
            {{stop}, false, Permission::required, false, {StatusKind::warning, needsOutput}}},
        {"no monitoring", false, true, Pause::none, std::nullopt,
            {{stop}, false, Permission::required, false, {StatusKind::warning, needsMonitoring}}},
        {"neither", false, false, Pause::none, std::nullopt,
            {{stop}, false, Permission::required, false, {StatusKind::ready, needsBoth}}},
        {"both, sheet open", true, true, Pause::sheet, std::nullopt,
            {{stop}, false, Permission::granted, false, {StatusKind::ready, paused}}},
        {"no output, sheet open", true, false, Pause::sheet, std::nullopt,
            {{stop}, false, Permission::required, false, {StatusKind::ready, paused}}},
        {"neither, sheet open", false, false, Pause::sheet, std::nullopt,
            {{stop}, false, Permission::required, false, {StatusKind::ready, paused}}},
        {"both, asleep", true, true, Pause::sleep, std::nullopt,
            {{stop}, false, Permission::granted, false, {StatusKind::ready, preparing}}},
        {"no monitoring, asleep", false, true, Pause::sleep, std::nullopt,
            {{stop}, false, Permission::required, false, {StatusKind::ready, preparing}}},
        {"neither, asleep", false, false, Pause::sleep, std::nullopt,
            {{stop}, false, Permission::required, false, {StatusKind::ready, preparing}}},
    };
    for (const Case& testCase : cases) {
        // Rows that fix the outcome run once and the other nine run with both, which gives 2 + 18
        // = 20 runs. The second run of a row shows that a start that would fail makes no
        // difference there.
        for (const bool startSucceeds : {true, false}) {
            if (testCase.startSucceeds && *testCase.startSucceeds != startSucceeds)
                continue;
            SCOPED_TRACE(std::string(testCase.label) + (startSucceeds ? "" : " (start would fail)"));
            setPermissions(testCase.listen, testCase.post);
            // The controller is made but not started, so the refresh below is its first.
            makeController();
            engine->startSucceeds = startSucceeds;
            if (testCase.pause == Pause::sheet)
                controller->beginCaptureSession(QUuid::createUuid());
            if (testCase.pause == Pause::sleep)
                controller->setRuntimeSuspended(true, QStringLiteral("sleep"));
            // Beginning a pause may reach the engine by itself; those calls are dropped so that
            // the list holds the refresh's own.
            engine->takeCalls();

            controller->refreshRuntimeState(false);

            EXPECT_EQ(observe(), testCase.expected);
        }
    }
}

TEST_F(ControllerRuntime, LaterRefreshesRestartOnlyWhenSomethingChanged)
{
    TAVController& c = startedController();
    ASSERT_TRUE(c.listenerActive());

    // Nothing changed, so the shortcuts are sent again and the tap is merely queried, without a
    // restart.
    c.refreshRuntimeState(false);
    EXPECT_EQ(engine->takeCalls(), (QStringList{update, tapQuery}));

    // The argument forces a restart even though the tap is running.
    c.refreshRuntimeState(true);
    EXPECT_EQ(engine->takeCalls(), (QStringList{update, restart}));

    // The system disabled the tap behind the engine's back.
    engine->tapRunning = false;
    c.refreshRuntimeState(false);
    // The query finds the tap off. A plain start is enough, since the permissions are as before.
    EXPECT_EQ(engine->takeCalls(), (QStringList{update, tapQuery, start}));
    EXPECT_TRUE(c.listenerActive());

    // A permission that went and came back between two refreshes is a change too.
    setPermissions(true, false);
    // This refresh reads the missing access. It gives the next one a different earlier reading to
    // compare with, which is what leads to the restart.
    c.refreshRuntimeState(false);
    setPermissions(true, true);
    // Drops the calls of the refresh made without access.
    engine->takeCalls();
    c.refreshRuntimeState(false);
    EXPECT_EQ(engine->takeCalls(), (QStringList{update, restart}));
}

TEST_F(ControllerRuntime, AFailedStartIsRetriedWithARestart)
{
    TAVController& c = startedController();
    const QUuid sheet = QUuid::createUuid();
    c.beginCaptureSession(sheet);
    // Changed while the sheet is open, so the first start succeeded and the one after closing the
    // sheet fails.
    engine->startSucceeds = false;
    engine->takeCalls();

    // Not running, permissions unchanged, no force: a plain start, which fails.
    c.endCaptureSession(sheet);
    EXPECT_EQ(observe(),
        (Observed{{update, start}, false, Permission::required, true, {StatusKind::error, tapFailed}}));

    engine->startSucceeds = true;
    // No force and no permission change here: the remembered failure alone turns the start into a
    // restart.
    c.refreshRuntimeState(false);
    EXPECT_EQ(observe(),
        (Observed{{update, restart}, true, Permission::granted, false, {StatusKind::ready, listening}}));
}

TEST_F(ControllerRuntime, RevokingInputMonitoringWhileRunningStopsTheEngine)
{
    TAVController& c = startedController();
    setPermissions(false, true);

    c.refreshRuntimeState(false);

    // One missing permission stops a running listener, and the text names the one that is missing.
    // No repair is asked for, since the cause is known.
    EXPECT_EQ(observe(),
        (Observed{{stop}, false, Permission::required, false, {StatusKind::warning, needsMonitoring}}));
}

TEST_F(ControllerRuntime, WithoutShortcutsTheListeningLineAsksForTheFirstOne)
{
    // Removes what SetUp stored, before the controller loads it.
    QFile::remove(dataPath(QStringLiteral("shortcuts.json")));
    TAVController& c = startedController();
    // The listener state is still ready; just the text changes from listening to asking for a
    // shortcut.
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, addFirst}));
}

TEST_F(ControllerRuntime, RequestingAccessOpensTheFirstMissingListAndPollsEightTimes)
{
    struct Case {
        const char* label;
        bool listen, post;
        QList<Pane> opened;
    };
    // One list is opened per request. With both permissions missing, Input Monitoring comes first,
    // and Accessibility opens when output alone is missing.
    const QList<Case> cases = {
        {"neither", false, false, {Pane::inputMonitoring}},
        {"no monitoring", false, true, {Pane::inputMonitoring}},
        {"no output", true, false, {Pane::accessibility}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        setPermissions(testCase.listen, testCase.post);
        TAVController& c = startedController();
        panes.opened.clear();
        // The counts run on through the rows, so each row compares with its own starting value.
        const int listenRequests = desktop.input().listenAccessRequestCount();
        const int postRequests = desktop.input().postAccessRequestCount();
        // Readings are timed from here, so the request's own reading falls at 0.0.
        access.origin = desktop.now();
        access.readTimes.clear();

        c.requestAccess();
        EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, requesting}));
        EXPECT_EQ(panes.opened, testCase.opened);
        // Both requests are made in every row, also for a permission that is already granted.
        EXPECT_EQ(desktop.input().listenAccessRequestCount(), listenRequests + 1);
        EXPECT_EQ(desktop.input().postAccessRequestCount(), postRequests + 1);
        // Requesting does not touch the engine while access is missing.
        EXPECT_TRUE(engine->takeCalls().isEmpty());

        // Well past the end of the poll: the eight waits add up to 21.6 s, and a ninth check would
        // show up as another reading.
        desktop.advance(60);
        // The request's own reading, eight checks 0.5, 0.8, 1.3, 2, 3, 4, 5 and 5 s apart, and the final
        // refresh right after the eighth.
        EXPECT_THAT(
            access.readTimes, ::testing::ElementsAre(0.0, 0.5, 1.3, 2.6, 4.6, 7.6, 11.6, 16.6, 21.6, 21.6));
        // The eight checks make no engine calls. The single stop belongs to the final refresh.
        EXPECT_EQ(engine->takeCalls(), QStringList{stop});
    }
}

TEST_F(ControllerRuntime, ThePollEndsOnceTheListenerRuns)
{
    setPermissions(false, false);
    TAVController& c = startedController();
    access.origin = desktop.now();
    access.readTimes.clear();

    c.requestAccess();
    // By now the checks at 0.5 and 1.3 s have passed without access. The next is due at 2.6 s, so
    // the grant given at 2.0 s goes unnoticed for 0.6 s.
    desktop.advance(2.0);
    setPermissions(true, true);
    desktop.advance(60);

    // The third check sees the grant and forces a start; nothing is read after that.
    EXPECT_THAT(access.readTimes, ::testing::ElementsAre(0.0, 0.5, 1.3, 2.6, 2.6));
    // The calls cover the whole poll, so the earlier checks left the engine alone and the start
    // happened once.
    EXPECT_EQ(observe(),
        (Observed{{update, restart}, true, Permission::granted, false, {StatusKind::ready, listening}}));
}

TEST_F(ControllerRuntime, RequestingWithBothGrantedStartsAtOnceAndOneCheckEndsThePoll)
{
    TAVController& c = startedController();
    access.origin = desktop.now();
    access.readTimes.clear();

    c.requestAccess();
    EXPECT_TRUE(panes.opened.isEmpty());
    // The listener was already running, yet the request restarts it, so this refresh is a forced
    // one.
    EXPECT_EQ(engine->takeCalls(), (QStringList{update, restart}));
    desktop.advance(60);
    // Two readings fall at 0.0, one by the request and one by its refresh. The check at 0.5 s
    // finds the listener running and ends the poll.
    EXPECT_THAT(access.readTimes, ::testing::ElementsAre(0.0, 0.0, 0.5));
    EXPECT_TRUE(engine->takeCalls().isEmpty());
}

TEST_F(ControllerRuntime, ANewRequestReplacesTheRunningPoll)
{
    setPermissions(false, false);
    TAVController& c = startedController();
    c.requestAccess();
    // The first poll has done its check at 0.5 s and would check again at 1.3 s, which is 0.3 s
    // after the new origin. No reading at 0.3 in the list below shows that it was dropped.
    desktop.advance(1.0);
    access.origin = desktop.now();
    access.readTimes.clear();

    c.requestAccess();
    desktop.advance(60);

    EXPECT_THAT(
        access.readTimes, ::testing::ElementsAre(0.0, 0.5, 1.3, 2.6, 4.6, 7.6, 11.6, 16.6, 21.6, 21.6));
}

TEST_F(ControllerRuntime, EachActivationRefreshesAfterAShortWait)
{
    TAVController& c = startedController();
    c.applicationDidBecomeActive();
    // The second activation falls within the wait of the first, but neither cancels nor delays it.
    desktop.advance(0.2);
    c.applicationDidBecomeActive();

    // 0.2 + 0.149 = 0.349 s after the first activation, just short of its refresh at 0.35 s.
    desktop.advance(0.149);
    EXPECT_TRUE(engine->takeCalls().isEmpty());
    desktop.advance(0.001);
    EXPECT_EQ(engine->takeCalls(), (QStringList{update, tapQuery}));
    // Reaches 0.55 s, which is 0.35 s after the second activation, so that one gets a refresh of
    // its own.
    desktop.advance(0.2);
    EXPECT_EQ(engine->takeCalls(), (QStringList{update, tapQuery}));
}

TEST_F(ControllerRuntime, SuspensionsStopAtTheFirstReasonAndRefreshAfterTheLast)
{
    TAVController& c = startedController();
    const StatusLine before = c.statusLine();

    desktop.workspace().postNotice(platform::WorkspaceNotice::willSleep);
    desktop.settle();
    // Going to sleep stops the engine but leaves the status line as it was and the permission
    // granted.
    EXPECT_EQ(observe(), (Observed{{stop}, false, Permission::granted, false, before}));

    // The session reason is added while sleep still holds, and once more to show that repeating it
    // has no effect. The wake then lifts sleep, but the session keeps the engine stopped, so no
    // call is made.
    desktop.workspace().postNotice(platform::WorkspaceNotice::sessionDidResignActive);
    desktop.workspace().postNotice(platform::WorkspaceNotice::sessionDidResignActive);
    desktop.workspace().postNotice(platform::WorkspaceNotice::didWake);
    desktop.settle();
    EXPECT_TRUE(engine->takeCalls().isEmpty());

    // A reason that was never in force lifts nothing.
    c.setRuntimeSuspended(false, QStringLiteral("sleep"));
    EXPECT_TRUE(engine->takeCalls().isEmpty());

    // Each reason is held once, so one end of the session ends it.
    desktop.workspace().postNotice(platform::WorkspaceNotice::sessionDidBecomeActive);
    desktop.settle();
    // Lifting the last reason refreshes. The permissions did not change, so the engine gets a
    // start and not a restart.
    EXPECT_EQ(observe(),
        (Observed{{update, start}, true, Permission::granted, false, {StatusKind::ready, listening}}));
}

TEST_F(ControllerRuntime, AWakeDuringAnOpenSheetLeavesTheRefreshToTheSheet)
{
    TAVController& c = startedController();
    const QUuid sheet = QUuid::createUuid();
    c.beginCaptureSession(sheet);
    c.setRuntimeSuspended(true, QStringLiteral("sleep"));
    engine->takeCalls();
    // The sleep reason is gone, but the open sheet still pauses the runtime, so a refresh now
    // would be pointless and none is made.
    c.setRuntimeSuspended(false, QStringLiteral("sleep"));
    EXPECT_TRUE(engine->takeCalls().isEmpty());

    // Closing the sheet removes the last pause and brings the start that the wake left out.
    c.endCaptureSession(sheet);
    EXPECT_EQ(engine->takeCalls(), (QStringList{update, start}));
}

TEST_F(ControllerRuntime, ListenerReportsUpdateTheStateUnlessPaused)
{
    TAVController& c = startedController();

    engine->reportStatus(false, QStringLiteral("The tap was disabled."));
    // The report is not applied at once. The state changes when the pending work runs in settle().
    EXPECT_TRUE(c.listenerActive());
    desktop.settle();
    // A failure report sets the permission state to required although both permissions are
    // granted, and asks for repair. The engine is not called.
    EXPECT_EQ(observe(),
        (Observed{{}, false, Permission::required, true,
            {StatusKind::error, QStringLiteral("The tap was disabled.")}}));

    // Without a text of its own, the report falls back to the general tap failure.
    engine->reportStatus(false);
    desktop.settle();
    EXPECT_EQ(observe(), (Observed{{}, false, Permission::required, true, {StatusKind::error, tapFailed}}));

    // The report left a retry behind: the next refresh restarts.
    c.refreshRuntimeState(false);
    EXPECT_EQ(engine->takeCalls(), (QStringList{update, restart}));

    // Access is read again when the report arrives. With both permissions missing, they explain
    // the failure, so it becomes a warning without a repair.
    setPermissions(false, false);
    engine->reportStatus(false);
    desktop.settle();
    EXPECT_EQ(
        observe(), (Observed{{}, false, Permission::required, false, {StatusKind::warning, needsBoth}}));

    setPermissions(true, true);
    // A good report is enough to restore the running state, with no call to the engine.
    engine->reportStatus(true);
    desktop.settle();
    EXPECT_EQ(observe(), (Observed{{}, true, Permission::granted, false, {StatusKind::ready, listening}}));

    for (const bool sheet : {true, false}) {
        SCOPED_TRACE(sheet ? "sheet open" : "asleep");
        // Runs before each pause, so that both passes begin from a refreshed listener.
        c.refreshRuntimeState(false);
        const QUuid session = QUuid::createUuid();
        if (sheet)
            c.beginCaptureSession(session);
        else
            c.setRuntimeSuspended(true, QStringLiteral("sleep"));
        // Emptied before the state is taken, so pausedState holds no calls and the comparison
        // below also proves that the reports caused none.
        engine->takeCalls();
        const Observed pausedState = observe();

        // One good and one bad report are sent, since ignoring just one kind would leave the other
        // able to change the paused state.
        engine->reportStatus(true);
        engine->reportStatus(false, QStringLiteral("Late report."));
        desktop.settle();
        EXPECT_EQ(observe(), pausedState);

        if (sheet)
            c.endCaptureSession(session);
        else
            c.setRuntimeSuspended(false, QStringLiteral("sleep"));
        // The late failure left no trace: ending the pause brings the listener back.
        EXPECT_TRUE(c.listenerActive());
    }
}

TEST_F(ControllerRuntime, RecorderFailuresShowTheirTextWithoutTouchingTheEngine)
{
    const QString message
        = QStringLiteral("Allow TAV in Input Monitoring so it can record the trigger you press.");
    const QString fallback = QStringLiteral("Protected shortcut recording could not start.");
    struct Case {
        const char* label;
        bool listen, post;
        QVariantMap userInfo;
        StatusLine status;
        bool needsAccessRepair;
    };
    // The repair flag is set when both permissions are granted, because then missing access cannot
    // explain the failure. With neither granted, the line is a warning instead of an error. A
    // message that is absent or not a text, such as 42, gives the fallback text.
    const QList<Case> cases = {
        {"both granted", true, true, {{QStringLiteral("message"), message}}, {StatusKind::error, message},
            true},
        {"one granted", false, true, {{QStringLiteral("message"), message}}, {StatusKind::error, message},
            false},
        {"none granted", false, false, {{QStringLiteral("message"), message}}, {StatusKind::warning, message},
            false},
        {"no user info", true, true, {}, {StatusKind::error, fallback}, true},
        {"message not a text", true, true, {{QStringLiteral("message"), 42}}, {StatusKind::error, fallback},
            true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        startedController();
        // Changed after the start and without a refresh, so the expected values depend on the
        // permissions being read when the notice arrives.
        setPermissions(testCase.listen, testCase.post);

        NotificationCenter::defaultCenter().post(
            QStringLiteral("TAVRecorderCaptureDidFail"), testCase.userInfo);

        // The listener is shown as inactive although the engine was never told to stop.
        EXPECT_EQ(observe(),
            (Observed{{}, false, Permission::required, testCase.needsAccessRepair, testCase.status}));
    }

    // The recorder's own helper posts the same notice; other notices are not for the controller.
    TAVController& c = startedController();
    NotificationCenter::defaultCenter().post(
        QStringLiteral("SomethingElse"), {{QStringLiteral("message"), message}});
    // The last row left both permissions granted, so this controller is listening, and a notice of
    // another name does not change that.
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, listening}));
    NotificationCenter::defaultCenter().postRecorderCaptureDidFail(message);
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::error, message}));
    // The next refresh sets the listener right again: the tap never stopped, and nothing changed.
    c.refreshRuntimeState(false);
    // The plain start differs from the restart that follows a listener's failure report: a
    // recorder failure marks the listener inactive but leaves no retry behind.
    EXPECT_EQ(observe(),
        (Observed{{update, start}, true, Permission::granted, false, {StatusKind::ready, listening}}));
}

} // namespace
} // namespace tav::test
