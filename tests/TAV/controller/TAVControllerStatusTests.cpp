// The status line: short-lived action texts and their reverts, the persistent
// storage status that outranks them, dismissing it, and the pause that editing
// sheets hold through their capture sessions.

#include "support/ControllerFixture.h"

#include <QSignalSpy>

namespace tav::test {
namespace {

// The controller must publish this exact text for a triggered shortcut, while the failure text
// below is handed in by the tests through reportFailed and must come back unchanged.
const QString triggered = QStringLiteral("Shortcut triggered.");
const QString failure = QStringLiteral("TAV could not change the volume.");

const StatusLine listeningLine{StatusKind::ready, listening};
const StatusLine triggeredLine{StatusKind::success, triggered};
const StatusLine failureLine{StatusKind::error, failure};

// Puts a shortcuts file with two known shortcuts on disk before a controller exists, so tests can
// report results by the ids of first and second. A test that needs other files changes them before
// it calls startedController().
class ControllerStatus : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        writeShortcuts({first, second});
    }

    /// The controller's line and highlighted row.
    std::pair<StatusLine, std::optional<QUuid>> shown() const
    {
        // Comparing line and highlight as one pair means a text that reverts while its row stays
        // highlighted fails the same check.
        return {controller->statusLine(), controller->lastTriggeredBindingID()};
    }

    // Picks the persistent status the next controller starts with: an undecodable folders file
    // gives an error, a repairable one gives a warning.
    void writeFoldersFile(bool damaged)
    {
        if (damaged)
            writeGarbage(QStringLiteral("folders.json"));
        else
            writeRepairableFolders();
    }

    ShortcutBinding first = makeKeyBinding();
    ShortcutBinding second = makeBinding(ShortcutTrigger::keyboard({1}, ShortcutModifiers::command),
        ShortcutAction::keyboard(12, ShortcutModifiers::command));
};

using Shown = std::pair<StatusLine, std::optional<QUuid>>;

// A success shows for 0.7 seconds and a failure for 3, each checked one millisecond before its end
// and then exactly at it.
TEST_F(ControllerStatus, TriggeredAndFailedTextsRevertAfterTheirTimes)
{
    startedController();

    engine->reportTriggered(first.id);
    // A report is not applied inside the engine's callback. The line stays as it was until
    // settle() runs the queued work.
    EXPECT_EQ(shown(), Shown(listeningLine, std::nullopt));
    desktop.settle();
    EXPECT_EQ(shown(), Shown(triggeredLine, first.id));
    desktop.advance(0.699);
    EXPECT_EQ(shown(), Shown(triggeredLine, first.id));
    desktop.advance(0.001);
    EXPECT_EQ(shown(), Shown(listeningLine, std::nullopt));

    engine->reportFailed(second.id, failure);
    desktop.settle();
    // A failure highlights no row, although the report names the second shortcut.
    EXPECT_EQ(shown(), Shown(failureLine, std::nullopt));
    desktop.advance(2.999);
    EXPECT_EQ(shown(), Shown(failureLine, std::nullopt));
    desktop.advance(0.001);
    EXPECT_EQ(shown(), Shown(listeningLine, std::nullopt));
    // Showing and reverting texts is display work, so the engine receives no calls from it.
    EXPECT_TRUE(engine->takeCalls().isEmpty());
}

TEST_F(ControllerStatus, OnlyTheLatestActionReverts)
{
    TAVController& c = startedController();

    // The first success would revert at 0.7. The second arrives at 0.3 and is due at 1.0, so at
    // 0.9 it must still be showing and at 1.0 it must be gone.
    engine->reportTriggered(first.id);
    desktop.advance(0.3);
    engine->reportTriggered(second.id);
    desktop.settle();
    EXPECT_EQ(shown(), Shown(triggeredLine, second.id));
    desktop.advance(0.6); // past the first one's revert
    EXPECT_EQ(shown(), Shown(triggeredLine, second.id));
    desktop.advance(0.1);
    EXPECT_EQ(shown(), Shown(listeningLine, std::nullopt));

    // A success within a failure's three seconds replaces it; the failure's revert then does nothing.
    engine->reportFailed(first.id, failure);
    // Counting from the failure, its revert is due at 3.0. The success arrives at 2.5, is still
    // showing at 3.0 and reverts at 3.2.
    desktop.advance(2.5);
    engine->reportTriggered(second.id);
    desktop.advance(0.5);
    EXPECT_EQ(shown(), Shown(triggeredLine, second.id));
    desktop.advance(0.2);
    EXPECT_EQ(shown(), Shown(listeningLine, std::nullopt));
    EXPECT_EQ(c.statusKind(), StatusKind::ready);
}

TEST_F(ControllerStatus, ARevertAlwaysShowsTheListeningText)
{
    // With no shortcuts on disk the idle line asks for a first one. The revert ends on the
    // listening line rather than restoring the line that stood before the report.
    QFile::remove(dataPath(QStringLiteral("shortcuts.json")));
    TAVController& c = startedController();
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::ready, addFirst}));

    engine->reportTriggered(QUuid::createUuid());
    desktop.advance(0.7);
    EXPECT_EQ(c.statusLine(), listeningLine);
}

TEST_F(ControllerStatus, ResultsWhileTheListenerIsStoppedChangeNothing)
{
    TAVController& c = startedController();
    engine->reportTriggered(first.id);
    desktop.settle();

    // A refresh that stops the engine drops the text and silences the pending revert.
    setPermissions(true, false);
    c.refreshRuntimeState(false);
    // The stopped state is captured instead of spelled out, because the rule under test is that
    // late reports leave it exactly as it was.
    const Shown stopped = shown();
    EXPECT_EQ(stopped.second, std::nullopt);
    engine->reportTriggered(second.id);
    engine->reportFailed(second.id, failure);
    // Five seconds outlast both the 0.7 and the 3 second display times, so a leftover revert would
    // have run by now and altered the line.
    desktop.advance(5);
    EXPECT_EQ(shown(), stopped);
}

TEST_F(ControllerStatus, APersistentStatusOutranksActionAndRuntimeTexts)
{
    // The warning and the error take the same path here. They differ only in whether they can be
    // dismissed, which the next test covers.
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "persistent error" : "persistent warning");
        writeFoldersFile(damaged);
        TAVController& c = startedController();
        const StatusLine persistent{damaged ? StatusKind::error : StatusKind::warning,
            damaged ? foldersUndecodable : foldersRepaired};
        ASSERT_EQ(c.persistentPersistenceStatus(), persistent);
        // A problem with the folders file does not keep the engine from listening. It only takes
        // over the status line.
        EXPECT_TRUE(c.listenerActive());
        EXPECT_EQ(shown(), Shown(persistent, std::nullopt));

        // Both reports are swallowed, highlight included: a row lit up beside an unrelated warning
        // would break the pair.
        engine->reportTriggered(first.id);
        engine->reportFailed(second.id, failure);
        desktop.advance(5);
        EXPECT_EQ(shown(), Shown(persistent, std::nullopt));

        setPermissions(false, true);
        c.refreshRuntimeState(false);
        EXPECT_EQ(c.statusLine(), persistent);
        c.requestAccess();
        EXPECT_EQ(c.statusKind(), StatusKind::ready); // the request writes its own line
        // The line written by the access request is temporary. Within 30 seconds of desktop time
        // the persistent status has returned without another call from the test.
        desktop.advance(30);
        EXPECT_EQ(c.statusLine(), persistent);
        setPermissions(true, true);
        c.refreshRuntimeState(false);
        EXPECT_EQ(c.statusLine(), persistent);
    }
}

TEST_F(ControllerStatus, OnlyAPersistentWarningCanBeDismissed)
{
    writeFoldersFile(true);
    TAVController& damaged = startedController();
    // Dismissing an error is a no-op: the status stays, the text stays and the engine is not
    // touched.
    damaged.dismissPersistenceNotice();
    EXPECT_TRUE(damaged.persistentPersistenceStatus().has_value());
    EXPECT_EQ(damaged.statusMessage(), foldersUndecodable);
    EXPECT_TRUE(engine->takeCalls().isEmpty());

    writeFoldersFile(false);
    TAVController& repaired = startedController();
    // Attached after the start, so the signal from publishing the warning in the first place is
    // not counted.
    QSignalSpy statusChanges(&repaired, &TAVController::persistentPersistenceStatusChanged);
    repaired.dismissPersistenceNotice();
    EXPECT_EQ(repaired.persistentPersistenceStatus(), std::nullopt);
    EXPECT_EQ(statusChanges.count(), 1);
    EXPECT_EQ(repaired.statusLine(), listeningLine);
    // Dismissing refreshes the running engine with the two shortcuts and checks its event tap.
    // There is no stop or start, so listening is not interrupted.
    EXPECT_EQ(engine->takeCalls(),
        (QStringList{QStringLiteral("updateBindings(2)"), QStringLiteral("isEventTapEnabled")}));

    // With the notice gone, actions show again.
    engine->reportTriggered(first.id);
    desktop.settle();
    EXPECT_EQ(shown(), Shown(triggeredLine, first.id));
}

// Sessions are tracked by id: the first one opened stops the engine, and closing the last one
// starts it again.
TEST_F(ControllerStatus, SheetsPauseTheEngineFromTheFirstOpenToTheLastClose)
{
    TAVController& c = startedController();
    engine->reportTriggered(first.id);
    desktop.settle();
    const QUuid presetManager = QUuid::createUuid();
    const QUuid editor = QUuid::createUuid();

    // The pause also drops the action text and highlight that were on screen, instead of leaving
    // them to their 0.7 second revert.
    c.beginCaptureSession(presetManager);
    EXPECT_EQ(engine->takeCalls(), QStringList{QStringLiteral("stop")});
    EXPECT_FALSE(c.listenerActive());
    EXPECT_EQ(shown(), Shown((StatusLine{StatusKind::ready, paused}), std::nullopt));

    // Opening the same id twice counts once, and closing an unknown or already closed id does
    // nothing. After these five calls only editor is still open, so the engine must have stayed
    // stopped without further calls.
    c.beginCaptureSession(editor);
    c.beginCaptureSession(editor);
    c.endCaptureSession(QUuid::createUuid());
    c.endCaptureSession(presetManager);
    c.endCaptureSession(presetManager);
    EXPECT_TRUE(engine->takeCalls().isEmpty());
    EXPECT_EQ(c.statusMessage(), paused);

    c.endCaptureSession(editor);
    // Bindings are handed over before the start, so the engine comes back with the current
    // shortcuts.
    EXPECT_EQ(
        engine->takeCalls(), (QStringList{QStringLiteral("updateBindings(2)"), QStringLiteral("start")}));
    EXPECT_TRUE(c.listenerActive());
    EXPECT_EQ(c.statusLine(), listeningLine);
}

TEST_F(ControllerStatus, ASheetsModifierHoldsOneSessionPerAppearance)
{
    TAVController& c = startedController();
    {
        // The inner scope makes the modifier's destructor run before the last expectation. The
        // second beginSession() must not open another session, or a second stop could appear here.
        RuntimeCaptureSessionModifier sheet(c);
        sheet.beginSession();
        sheet.beginSession();
        EXPECT_EQ(engine->takeCalls(), QStringList{QStringLiteral("stop")});
    }
    // Destroyed while shown: the session ends and the engine comes back.
    EXPECT_EQ(
        engine->takeCalls(), (QStringList{QStringLiteral("updateBindings(2)"), QStringLiteral("start")}));
}

TEST_F(ControllerStatus, ASheetKeepsThePersistentStatusOnScreen)
{
    writeFoldersFile(false);
    TAVController& c = startedController();
    // The engine stops as for other sheets, but the warning outranks the paused text.
    c.beginCaptureSession(QUuid::createUuid());
    EXPECT_EQ(engine->takeCalls(), QStringList{QStringLiteral("stop")});
    EXPECT_EQ(c.statusLine(), (StatusLine{StatusKind::warning, foldersRepaired}));
}

TEST_F(ControllerStatus, ChangeSignalsFollowThePublishedState)
{
    TAVController& c = startedController();
    // The spies are attached after the start, so their counts cover only the changes made below.
    QSignalSpy message(&c, &TAVController::statusMessageChanged);
    QSignalSpy kind(&c, &TAVController::statusKindChanged);
    QSignalSpy highlight(&c, &TAVController::lastTriggeredBindingIDChanged);
    QSignalSpy listener(&c, &TAVController::listenerActiveChanged);
    QSignalSpy permission(&c, &TAVController::permissionStateChanged);
    QSignalSpy repair(&c, &TAVController::needsAccessRepairChanged);

    // Kind and text both change before either signal goes out.
    QStringList seen;
    // The slot reads kind and text at the moment the message signal arrives. If the kind were
    // updated later, the recorded entry would carry the number of the old ready kind.
    QObject::connect(&c, &TAVController::statusMessageChanged, &c,
        [&] { seen.append(QString::number(int(c.statusKind())) + c.statusMessage()); });
    engine->reportTriggered(first.id);
    desktop.settle();
    EXPECT_EQ(seen, QStringList{QString::number(int(StatusKind::success)) + triggered});
    EXPECT_EQ(message.count(), 1);
    EXPECT_EQ(kind.count(), 1);
    EXPECT_EQ(highlight.count(), 1);

    // A refresh that changes nothing says nothing.
    desktop.advance(0.7);
    message.clear();
    kind.clear();
    highlight.clear();
    c.refreshRuntimeState(false);
    // Once the text has reverted, refreshing an unchanged state must emit none of these signals,
    // so views bound to them do not update for nothing.
    EXPECT_EQ(message.count() + kind.count() + highlight.count() + listener.count(), 0);

    // With starts made to fail, one refresh has to report the lost listener, the new permission
    // state and the need for repair, once each.
    engine->startSucceeds = false;
    c.refreshRuntimeState(true);
    EXPECT_EQ(listener.count(), 1);
    EXPECT_EQ(permission.count(), 1);
    ASSERT_EQ(repair.count(), 1);
    // The signal carries the new value, so a receiver need not ask the controller for it.
    EXPECT_EQ(repair[0][0].toBool(), true);
}

} // namespace
} // namespace tav::test
