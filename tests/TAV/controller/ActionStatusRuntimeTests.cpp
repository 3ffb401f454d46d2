/*
 * Drives an ActionStatusRuntime by hand, without a timer, to check which status line an action
 * result puts up and when it is taken down again. Accepted results and resets raise the
 * generation, and a show call returns the new number in its update. The tests hand that number
 * back to revertIfCurrent, as a delayed revert would, and it acts only while the number is the
 * latest and the listener is active. Storage statuses are passed into the calls as the persistent
 * line and win over action texts.
 */
#include "TAV/controller/ActionStatusRuntime.h"

#include <gtest/gtest.h>

using namespace tav;

namespace {

using State = ActionStatusRuntime::State;

const StatusLine listening{
    StatusKind::ready, QStringLiteral("TAV is active and listening in the background.")};
const StatusLine triggered{StatusKind::success, QStringLiteral("Shortcut triggered.")};
const std::optional<StatusLine> noPersistent;
const std::optional<StatusLine> storageWarning = StatusLine{StatusKind::warning, QStringLiteral("Repaired.")};
const std::optional<StatusLine> storageError = StatusLine{StatusKind::error, QStringLiteral("Unreadable.")};

// A default runtime ignores results, so reset(true) is what makes it usable here; it also brings
// the generation from 0 to 1.
ActionStatusRuntime listeningRuntime()
{
    ActionStatusRuntime runtime;
    runtime.reset(true);
    return runtime;
}

} // namespace

TEST(ActionStatusRuntime, RecordsOnlyWhileTheListenerIsActive)
{
    ActionStatusRuntime runtime;
    EXPECT_EQ(runtime, ActionStatusRuntime());
    EXPECT_EQ(runtime.generation, 0u);
    // No listener is active after default construction, so the result is dropped and not even the
    // generation moves.
    EXPECT_EQ(runtime.recordActionSucceeded(QUuid::createUuid()), std::nullopt);
    EXPECT_EQ(runtime, ActionStatusRuntime());

    runtime.reset(true);
    EXPECT_EQ(runtime.generation, 1u);
    const QUuid a = QUuid::createUuid();
    EXPECT_EQ(runtime.recordActionSucceeded(a), 2u);
    EXPECT_EQ(runtime.state, State::actionSucceeded(a));
    EXPECT_EQ(runtime.highlightedBindingID, a);
    EXPECT_EQ(runtime.recordActionFailed(a), 3u);
    EXPECT_EQ(runtime.state, State::actionFailed(a));
    EXPECT_NE(runtime.state, State::actionSucceeded(a));
    EXPECT_EQ(runtime.highlightedBindingID, std::nullopt);

    runtime.recordActionSucceeded(a);
    runtime.reset(false);
    // The first reset gave 1, the three recorded results 2, 3 and 4, and this reset 5. Stopping
    // thus uses up a number too, which outdates the reverts still pending.
    EXPECT_EQ(runtime.generation, 5u);
    EXPECT_EQ(runtime.state, State::idle());
    EXPECT_EQ(runtime.highlightedBindingID, std::nullopt);
    EXPECT_EQ(runtime.recordActionFailed(a), std::nullopt);
}

TEST(ActionStatusRuntime, ShownResultsAndTheirReverts)
{
    ActionStatusRuntime runtime = listeningRuntime();
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();

    // Two triggers in a row: the second is highlighted and only its revert acts.
    const auto first = runtime.showActionSucceeded(a, noPersistent);
    const auto second = runtime.showActionSucceeded(b, noPersistent);
    // Both optionals are dereferenced below, so an empty one has to end the test here.
    ASSERT_TRUE(first && second);
    // The last member is the delay before the revert: 0.7 for a success, against 3.0 for the
    // failure further down.
    EXPECT_EQ(*second, (ActionStatusRuntime::Update{second->generation, triggered, b, 0.7}));
    EXPECT_EQ(runtime.revertIfCurrent(first->generation, noPersistent), std::nullopt);
    EXPECT_EQ(runtime.highlightedBindingID, b);
    EXPECT_EQ(runtime.revertIfCurrent(second->generation, noPersistent), listening);
    EXPECT_EQ(runtime.state, State::idle());
    EXPECT_EQ(runtime.highlightedBindingID, std::nullopt);
    // A revert works once. The runtime is idle by now, so repeating the same number yields no
    // line.
    EXPECT_EQ(runtime.revertIfCurrent(second->generation, noPersistent), std::nullopt);

    // A failure shows the engine's message for three seconds, without a highlight; a success
    // within that time replaces it and the failure's revert does nothing.
    const auto failure
        = runtime.showActionFailed(a, QStringLiteral("Volume could not change."), noPersistent);
    ASSERT_TRUE(failure);
    EXPECT_EQ(
        failure->statusLine, (StatusLine{StatusKind::error, QStringLiteral("Volume could not change.")}));
    EXPECT_EQ(failure->highlightedBindingID, std::nullopt);
    EXPECT_EQ(failure->revertDelay, 3.0);
    const auto success = runtime.showActionSucceeded(b, noPersistent);
    EXPECT_EQ(runtime.revertIfCurrent(failure->generation, noPersistent), std::nullopt);
    EXPECT_EQ(runtime.revertIfCurrent(success->generation, noPersistent), listening);
}

TEST(ActionStatusRuntime, ResetsSilencePendingReverts)
{
    for (bool listenerAfterReset : {true, false}) {
        ActionStatusRuntime runtime = listeningRuntime();
        const auto shown = runtime.showActionSucceeded(QUuid::createUuid(), noPersistent);
        runtime.reset(listenerAfterReset);
        // The copy shows that a refused revert leaves the whole runtime as the reset made it,
        // which the empty return value alone would not prove.
        const ActionStatusRuntime afterReset = runtime;
        EXPECT_EQ(runtime.revertIfCurrent(shown->generation, noPersistent), std::nullopt);
        EXPECT_EQ(runtime, afterReset);
    }
    // A stopped listener silences even the revert of the latest generation.
    ActionStatusRuntime runtime = listeningRuntime();
    const auto shown = runtime.showActionSucceeded(QUuid::createUuid(), noPersistent);
    // Set directly and not through reset, so the generation still matches and only the listener
    // flag can refuse the revert.
    runtime.listenerIsActive = false;
    EXPECT_EQ(runtime.revertIfCurrent(shown->generation, noPersistent), std::nullopt);
}

TEST(ActionStatusRuntime, PersistentStatusOutranksActionTexts)
{
    for (const auto& persistent : {storageWarning, storageError}) {
        ActionStatusRuntime runtime = listeningRuntime();
        const ActionStatusRuntime before = runtime;
        EXPECT_EQ(runtime.showActionSucceeded(QUuid::createUuid(), persistent), std::nullopt);
        EXPECT_EQ(runtime.showActionFailed(QUuid::createUuid(), QStringLiteral("Failed."), persistent),
            std::nullopt);
        // Refused results leave no trace: the state, the highlight and the generation stay as they
        // were.
        EXPECT_EQ(runtime, before);

        // A storage status that appears while an action text is up comes back at the revert.
        const auto shown = runtime.showActionSucceeded(QUuid::createUuid(), noPersistent);
        EXPECT_EQ(runtime.revertIfCurrent(shown->generation, persistent), persistent);
        EXPECT_EQ(runtime.highlightedBindingID, std::nullopt);
    }
}

TEST(StatusLine, PrecedenceAndDismissal)
{
    const StatusLine own{StatusKind::ready, QStringLiteral("TAV capture is paused while you edit.")};
    // The second argument is shown only when there is no persistent status; a warning is enough to
    // displace it.
    EXPECT_EQ(statusLineShown(noPersistent, own), own);
    EXPECT_EQ(statusLineShown(storageWarning, own), storageWarning);
    EXPECT_EQ(statusLineShown(storageError, own), storageError);

    EXPECT_EQ(listeningStatusLine(true), listening);
    EXPECT_EQ(listeningStatusLine(false),
        (StatusLine{
            StatusKind::ready, QStringLiteral("Add your first keyboard, mouse, or scroll shortcut.")}));

    // Only a warning can be dismissed. An error, a missing status and a ready line all give false.
    EXPECT_TRUE(isDismissable(storageWarning));
    EXPECT_FALSE(isDismissable(storageError));
    EXPECT_FALSE(isDismissable(noPersistent));
    EXPECT_FALSE(isDismissable(StatusLine{StatusKind::ready, QStringLiteral("x")}));
}
