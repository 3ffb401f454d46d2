/*
 * Checks that overlapping capture sessions count as one: only the first begin and the last end are
 * reported, whatever is opened or closed in between. CountingHost turns those reports into stops
 * and refreshes, and each RuntimeCaptureSessionModifier drives it under a session id of its own,
 * ending an open session when it is destroyed.
 */
#include "TAV/controller/CaptureSessionRuntime.h"
#include "TAV/controller/RuntimeCaptureSessionModifier.h"

#include <gtest/gtest.h>

using namespace tav;

namespace {

constexpr auto first = CaptureSessionRuntime::BeginResult::firstSessionBegan;
constexpr auto last = CaptureSessionRuntime::EndResult::allSessionsEnded;

/// Counts what the controller would do: stop at the first session, refresh after the last.
class CountingHost : public CaptureSessionHost {
public:
    // The optional is empty unless this id opened the first session, so nested or repeated begins
    // add nothing.
    void beginCaptureSession(const QUuid& id) override { stops += sessions.begin(id) ? 1 : 0; }
    void endCaptureSession(const QUuid& id) override { refreshes += sessions.end(id) ? 1 : 0; }

    CaptureSessionRuntime sessions;
    int stops = 0;
    int refreshes = 0;
};

} // namespace

TEST(CaptureSessionRuntime, FirstOpenAndLastCloseAreReported)
{
    CaptureSessionRuntime sessions;
    const QUuid presets = QUuid::createUuid();
    const QUuid editor = QUuid::createUuid();

    EXPECT_EQ(sessions.end(editor), std::nullopt);
    EXPECT_EQ(sessions.begin(presets), first);
    // Sessions are kept by id and not counted per begin, so the single end(presets) below closes
    // it.
    EXPECT_EQ(sessions.begin(presets), std::nullopt);
    EXPECT_EQ(sessions.begin(editor), std::nullopt);
    EXPECT_EQ(sessions.end(QUuid::createUuid()), std::nullopt);
    EXPECT_EQ(sessions.end(editor), std::nullopt);
    EXPECT_TRUE(sessions.hasOpenSessions());
    EXPECT_EQ(sessions.end(presets), last);
    EXPECT_FALSE(sessions.hasOpenSessions());
    EXPECT_EQ(sessions.end(presets), std::nullopt);
    EXPECT_EQ(sessions.begin(editor), first);
}

TEST(RuntimeCaptureSessionModifier, NestedSheetsStopOnceAndRefreshOnce)
{
    // Declared before the modifiers because the destructor of presets still calls into it.
    CountingHost host;
    {
        RuntimeCaptureSessionModifier presets(host);
        presets.beginSession();
        presets.beginSession(); // appeared twice without disappearing
        {
            RuntimeCaptureSessionModifier editor(host);
            EXPECT_NE(editor.sessionID(), presets.sessionID());
            editor.beginSession();
            editor.endSession();
            // Ending twice has no effect; the session of presets is still open, so no refresh is
            // due yet.
            editor.endSession();
            EXPECT_FALSE(editor.isActive());
        }
        EXPECT_EQ(host.stops, 1);
        EXPECT_EQ(host.refreshes, 0);
        presets.endSession();
        EXPECT_EQ(host.refreshes, 1);
        // Shown again: a new stop and, when destroyed while on screen, a refresh.
        presets.beginSession();
        EXPECT_TRUE(presets.isActive());
    }
    // One pair comes from the explicit endSession, the other from the destructor at the brace
    // above.
    EXPECT_EQ(host.stops, 2);
    EXPECT_EQ(host.refreshes, 2);
    EXPECT_FALSE(host.sessions.hasOpenSessions());
}
