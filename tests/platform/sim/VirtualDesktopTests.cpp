/*
 * Checks the simulated workspace, input sources, audio output and input script that other tests
 * build on. State changes in the workspace can be read at once, but observers and completions are
 * called on the main queue, so they wait until the test settles the desktop. Switches such as
 * setSelectFails and setListFails make a part fail on demand, and logs of selections, writes and
 * opened items show what was asked of it. Scripts are read completely before their first step is
 * played.
 */
#include "platform/sim/VirtualDesktop.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>
#include <thread>

using namespace tav;
using namespace tav::platform;
using tav::sim::VirtualDesktop;

TEST(VirtualWorkspace, ActivationsReachObserversOnTheMainQueueWhenTheTestSettles)
{
    VirtualDesktop desktop;
    auto& workspace = desktop.workspace();
    QList<RunningApplication> heard;
    QList<WorkspaceNotice> notices;
    const auto activations = workspace.observeActivations([&](const RunningApplication& application) {
        EXPECT_TRUE(desktop.scheduler().mainQueue()->isCurrent());
        heard.append(application);
    });
    // Taken off again before anything happens, so a single call to it is a failure.
    const auto removed = workspace.observeActivations([&](const RunningApplication&) { ADD_FAILURE(); });
    workspace.observeNotices([&](WorkspaceNotice notice) { notices.append(notice); });
    workspace.removeObserver(removed);

    const qint32 editor = workspace.launch(QStringLiteral("com.example.Editor"));
    workspace.activate(editor);
    workspace.postNotice(WorkspaceNotice::willSleep);
    std::optional<RunningApplication> seenElsewhere;
    // The new state is visible from another thread before the main queue has run, while the
    // observers have heard nothing yet.
    std::thread([&] { seenElsewhere = workspace.frontmostApplication(); }).join();
    EXPECT_EQ(seenElsewhere, (RunningApplication{QStringLiteral("com.example.Editor"), editor, false}));
    EXPECT_TRUE(heard.isEmpty());
    desktop.settle();
    EXPECT_EQ(heard, (QList<RunningApplication>{{QStringLiteral("com.example.Editor"), editor, false}}));
    EXPECT_EQ(notices, QList<WorkspaceNotice>{WorkspaceNotice::willSleep});

    // A quiet switch changes the frontmost application but tells nobody until asked to.
    workspace.activate(desktop.finder(), false);
    desktop.settle();
    EXPECT_EQ(heard.size(), 1);
    workspace.notifyActivation(desktop.finder());
    // The notification is already queued at this point; removing the observer must keep it from
    // being delivered, so the count stays at 1.
    workspace.removeObserver(activations);
    desktop.settle();
    EXPECT_EQ(heard.size(), 1);

    workspace.terminate(desktop.finder());
    // A terminated application stays frontmost, marked as such, until something replaces or clears
    // it.
    EXPECT_TRUE(workspace.frontmostApplication()->isTerminated);
    workspace.clearFrontmost();
    EXPECT_FALSE(workspace.frontmostApplication());
}

TEST(VirtualWorkspace, OpeningAnApplicationActivatesItAndCompletesOnTheMainQueue)
{
    VirtualDesktop desktop;
    auto& workspace = desktop.workspace();
    // Identifiers are looked up without regard to case.
    const auto location = workspace.applicationLocation(QStringLiteral("COM.APPLE.FINDER"));
    ASSERT_EQ(location, QString::fromLatin1(VirtualDesktop::finderLocation));
    EXPECT_FALSE(workspace.applicationLocation(QStringLiteral("com.example.missing")));

    const qint32 editor = workspace.launch(QStringLiteral("com.example.editor"));
    // Puts the editor in front quietly, so that opening the finder has a visible effect.
    workspace.activate(editor, false);
    std::optional<bool> opened;
    workspace.openApplication(*location, {}, [&](bool result) { opened = result; });
    // Tests that the optional has no value yet: the completion has not run. After the settle its
    // value is compared instead.
    EXPECT_FALSE(opened);
    desktop.settle();
    EXPECT_EQ(opened, true);
    EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, desktop.finder());
    // Empty options are recorded as the defaults, true and false.
    EXPECT_EQ(workspace.openedApplications(), (QList<sim::OpenedApplication>{{*location, {true, false}}}));

    // Not running yet: opening launches it.
    workspace.setApplicationLocation(
        QStringLiteral("com.example.Mail"), QStringLiteral("/Applications/Mail.app"));
    // The completion may be left empty. The application comes to the front without a settle, and
    // its identifier is reported in lower case.
    workspace.openApplication(QStringLiteral("/Applications/Mail.app"), {}, {});
    EXPECT_EQ(workspace.frontmostApplication()->bundleIdentifier, QStringLiteral("com.example.mail"));

    workspace.setOpensApplications(false);
    workspace.openApplication(*location, {}, [&](bool result) { opened = result; });
    desktop.settle();
    // opened still held true from the first call, so false shows that the completion ran again.
    EXPECT_EQ(opened, false);

    EXPECT_TRUE(workspace.openUrl(QUrl(QStringLiteral("https://example.com/help"))));
    workspace.setOpensUrls(false);
    EXPECT_FALSE(workspace.openUrl(QUrl(QStringLiteral("https://example.com/privacy"))));
    // The refused address is logged too.
    EXPECT_EQ(workspace.openedUrls().size(), 2);
}

TEST(VirtualInputSources, SelectionSucceedsOnlyForAListedSourceWhenSelectionWorks)
{
    VirtualDesktop desktop;
    auto& sources = desktop.inputSources();
    EXPECT_EQ(sources.enabledKeyboardSources()->size(), 2);
    EXPECT_EQ(sources.currentKeyboardSourceIdentifier(), QStringLiteral("com.apple.keylayout.US"));
    EXPECT_TRUE(sources.selectKeyboardSource(QStringLiteral("com.apple.keylayout.German")));
    EXPECT_EQ(sources.currentKeyboardSourceIdentifier(), QStringLiteral("com.apple.keylayout.German"));
    EXPECT_FALSE(sources.selectKeyboardSource(QStringLiteral("com.example.unknown")));
    sources.setSelectFails(true);
    EXPECT_FALSE(sources.selectKeyboardSource(QStringLiteral("com.apple.keylayout.US")));
    EXPECT_EQ(sources.currentKeyboardSourceIdentifier(), QStringLiteral("com.apple.keylayout.German"));
    // Attempts are counted, not successes: German, the unknown source and the failed switch back
    // to US.
    EXPECT_EQ(sources.selections().size(), 3);

    // A source may lack an identifier and there may be no current source; both read as nullopt, as
    // does a list that fails below.
    sources.setSources({{std::nullopt}, {QStringLiteral("com.example.only")}}, std::nullopt);
    EXPECT_EQ(sources.enabledKeyboardSources()->front().identifier, std::nullopt);
    EXPECT_FALSE(sources.currentKeyboardSourceIdentifier());
    sources.setListFails(true);
    EXPECT_FALSE(sources.enabledKeyboardSources());
}

TEST(VirtualAudioOutput, VolumesReadAndWriteOnlyWhereTheDeviceAllows)
{
    VirtualDesktop desktop;
    auto& audio = desktop.audio();
    const auto speakers = *audio.defaultOutputDevice();
    EXPECT_TRUE(audio.isVolumeSettable(speakers, mainVolumeElement));
    EXPECT_EQ(audio.volume(speakers, mainVolumeElement), 0.5f);
    EXPECT_TRUE(audio.setVolume(speakers, mainVolumeElement, 0.6f));
    EXPECT_EQ(audio.device(speakers)->volumes.value(mainVolumeElement), 0.6f);

    // Two channels, the second failing to write; no main volume; channels in an odd order.
    sim::VirtualAudioDevice headset;
    headset.volumes = {{1, 0.2f}, {2, 0.3f}, {3, 0.4f}};
    headset.settable = {1, 2};
    headset.preferredStereoChannels = std::array<quint32, 2>{2, 0};
    // Channel 2 claims to be settable but fails when written, and channel 3 has a level of 0.4
    // that cannot be read. Channel 1 works in full, so each kind of failure has its own channel.
    headset.failingWrites = {2};
    headset.failingReads = {3};
    audio.setDevice(7, headset);
    audio.setDefaultOutputDevice(7);
    EXPECT_FALSE(audio.hasVolume(7, mainVolumeElement));
    EXPECT_TRUE(audio.isVolumeSettable(7, 1));
    EXPECT_FALSE(audio.isVolumeSettable(7, 3));
    EXPECT_FALSE(audio.volume(7, 3));
    EXPECT_TRUE(audio.setVolume(7, 1, 0.5f));
    EXPECT_FALSE(audio.setVolume(7, 2, 0.5f));
    EXPECT_FALSE(audio.setVolume(7, 3, 0.5f));
    EXPECT_EQ(audio.volume(7, 2), 0.3f);
    EXPECT_EQ(audio.preferredStereoChannels(7), (std::array<quint32, 2>{2, 0}));
    // Successful writes alone are logged: the speakers at 0.6 and channel 1 at 0.5. The two
    // refused ones leave neither an entry nor a new level.
    EXPECT_EQ(audio.writes().size(), 2);

    audio.removeDevice(7);
    // Removing a device does not change the default, which goes on naming 7 although calls on that
    // device now fail.
    EXPECT_EQ(audio.defaultOutputDevice(), 7u);
    EXPECT_FALSE(audio.hasVolume(7, 1));
    EXPECT_FALSE(audio.setVolume(7, 1, 0.5f));
    audio.setDefaultOutputDevice(std::nullopt);
    EXPECT_FALSE(audio.defaultOutputDevice());
}

TEST(InputScript, PlaysAndDescribesInTheSameNotation)
{
    VirtualDesktop desktop;
    // A bare key name is a press and a release, while caps stays a single step. Holding a for 600
    // ms brings two repeats, written with a star, and moving with button 2 down is a drag. One
    // wheel number is vertical, so wheel:3 becomes 3,0. Each script releases what it pressed,
    // since the cases share one desktop.
    const struct {
        const char* script;
        const char* delivered;
    } cases[] = {
        {"+cmd +space -space -cmd", "+cmd +space -space -cmd"},
        {"§ k40 k42 f1 esc", "+§ -§ +k -k +\\ -\\ +f1 -f1 +esc -esc"},
        {"+a 600ms -a", "+a *a *a -a"},
        {"+mouse2 @5,5 -mouse2 mouse0", "+mouse2 drag2 -mouse2 +mouse0 -mouse0"},
        {"wheel:3 hwheel:-1 wheel:1,2", "wheel:3,0 wheel:0,-1 wheel:1,2"},
        {"+ropt caps -ropt caps", "+ropt caps -ropt caps"},
    };
    for (const auto& c : cases) {
        desktop.workspace().clearDeliveredEvents();
        desktop.play(QString::fromUtf8(c.script));
        EXPECT_EQ(desktop.delivered(desktop.finder()), QString::fromUtf8(c.delivered)) << c.script;
    }
    desktop.workspace().clearDeliveredEvents();
    const double start = desktop.now();
    desktop.play(QStringLiteral("swipe:left 0.25s"));
    EXPECT_TRUE(desktop.delivered(desktop.finder()).startsWith(QStringLiteral("scroll:0,12 scroll:0,12")));
    EXPECT_TRUE(desktop.delivered(desktop.finder()).endsWith(QStringLiteral("momentum:0,0")));
    // The swipe takes 11 steps of 16 ms, or 0.176 s, and the pause adds 0.25 s, so the clock moves
    // by 0.426 s.
    EXPECT_NEAR(desktop.now() - start, 0.016 * 11 + 0.25, 1e-9);
}

TEST(InputScript, RefusesWhatItCannotReadBeforePlayingAnything)
{
    VirtualDesktop desktop;
    // The first script opens with a valid press of a, which shows that one bad step stops the
    // whole script. Two numbers are fine for wheel but not for hwheel.
    for (const char* script :
        {"+a +nokey", "wheel:x", "swipe:sideways", "@1", "-mouse", "hwheel:1,2", "3x"}) {
        try {
            desktop.play(QString::fromUtf8(script));
            ADD_FAILURE() << script;
        } catch (const std::invalid_argument& error) {
            EXPECT_TRUE(
                QString::fromUtf8(error.what()).startsWith(QStringLiteral("The input script has a step")))
                << script;
        }
    }
    // Runs anything that might have been queued, so that the checks below would see a stray event
    // or a key left down.
    desktop.settle();
    EXPECT_TRUE(desktop.workspace().deliveredEvents(desktop.finder()).isEmpty());
    EXPECT_TRUE(desktop.input().heldKeys().isEmpty());
}
