/*
 * Runs PulseAudioOutput against a private PulseAudio server holding one null sink, so volumes can
 * be set without touching the desktop's sound. The fixture starts the server and waits until the
 * output sees a default device; the tests then call the output directly, or through
 * SystemVolumeController on a scheduler they drive by hand. Volumes come back as floats and are
 * rounded before they are compared. A last test uses no server and expects empty or false answers.
 */
#include "platform/linux/PulseAudioOutput.h"

#include "DesktopTestSupport.h"
#include "TAV/engine/SystemVolumeController.h"
#include "platform/sim/ManualScheduler.h"
#include "support/QtPrinters.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace tav;
using namespace tav::platform;
using Failure = SystemVolumeController::Failure;

#if defined(__SANITIZE_THREAD__)
// libpulse is not built for ThreadSanitizer: its own atomics and locking are invisible to it, so every
// hand-over between its thread and ours looks like a race.
extern "C" const char* __tsan_default_suppressions()
{
    // ThreadSanitizer reads one suppression per line, as kind:pattern, so each pattern needs its
    // own newline.
    return "race:libpulse.so\nrace:libpulsecommon\n";
}
#endif

namespace {

// A PulseAudio server of the test's own with one null sink, reached through its socket only.
class PulseAudioOutputTest : public ::testing::Test {
protected:
    // Starts the server first and the client second, then polls, because a started process does
    // not yet have its socket open. GTEST_SKIP returns from here and the test body is not run, so
    // the bodies may rely on output being set.
    void SetUp() override
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty())
            GTEST_SKIP() << "pulseaudio is not installed; these tests need a sound server.";
        const QString socket = directory.path() + QStringLiteral("/native");
        server = "unix:" + QFile::encodeName(socket);
        // Nothing is read from the user's setup: -n and -F /dev/null replace the default script,
        // and HOME and XDG_RUNTIME_DIR point into the temporary folder. The idle time of -1 keeps
        // the server up while no client is connected, and auth-anonymous spares the clients a
        // cookie.
        ASSERT_TRUE(pulse.start(program,
            {QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"), QStringLiteral("-n"),
                QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disable-shm=yes"),
                QStringLiteral("--use-pid-file=no"), QStringLiteral("-F"), QStringLiteral("/dev/null"),
                QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket,
                QStringLiteral("--load=module-null-sink sink_name=tav_test")},
            {QStringLiteral("HOME=") + directory.path(), QStringLiteral("XDG_RUNTIME_DIR=") + directory.path(),
                QStringLiteral("DBUS_SESSION_BUS_ADDRESS=disabled:"), QStringLiteral("DISPLAY=")}));
        output = std::make_unique<PulseAudioOutput>(server);
        ASSERT_TRUE(test::waitUntil([&] { return output->defaultOutputDevice().has_value(); }))
            << "The sound server did not come up.";
    }

    /// pactl against the test's server; false when it is missing or fails.
    bool pactl(const QStringList& arguments)
    {
        return test::runProgram(
            QStringLiteral("pactl"), QStringList{QStringLiteral("--server=") + QString::fromUtf8(server)} + arguments);
    }

    // Members are destroyed in reverse order, so the client goes before the server and the server
    // before the folder that holds its socket. Keep this order when adding members.
    QTemporaryDir directory;
    QByteArray server;
    test::ServerProcess pulse;
    std::unique_ptr<PulseAudioOutput> output;
};

// Rounds to two decimals so that a volume the server stores in its own steps can be compared
// exactly: 0.60001 becomes 60 / 100, which is the same float as 0.6f. A missing volume becomes -1,
// which no expected value equals.
float rounded(std::optional<float> value)
{
    return value ? std::round(*value * 100) / 100 : -1;
}

} // namespace

TEST_F(PulseAudioOutputTest, TheDefaultSinksVolumeIsTheMainVolume)
{
    const auto device = output->defaultOutputDevice();
    ASSERT_TRUE(device);
    EXPECT_NE(*device, 0u);
    EXPECT_TRUE(output->hasVolume(*device, mainVolumeElement));
    EXPECT_TRUE(output->isVolumeSettable(*device, mainVolumeElement));
    // The server balances the channels; TAV asks for none of them.
    EXPECT_FALSE(output->hasVolume(*device, 1));
    EXPECT_EQ(output->volume(*device, 1), std::nullopt);
    EXPECT_FALSE(output->setVolume(*device, 1, 0.5f));

    // Covers both ends of the range and finishes on 0.6, the level that the check after the
    // rejected values expects to find unchanged.
    for (const float value : {0.25f, 0.0f, 1.0f, 0.6f}) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(output->setVolume(*device, mainVolumeElement, value));
        EXPECT_EQ(rounded(output->volume(*device, mainVolumeElement)), value);
    }
    for (const float bad : {-0.1f, std::nanf("")})
        EXPECT_FALSE(output->setVolume(*device, mainVolumeElement, bad));
    EXPECT_EQ(rounded(output->volume(*device, mainVolumeElement)), 0.6f);
    // A device that is not there.
    EXPECT_EQ(output->volume(*device + 100, mainVolumeElement), std::nullopt);
    // Zero stands for no device here, matching the check above that a real device's id is not 0.
    EXPECT_FALSE(output->setVolume(0, mainVolumeElement, 0.5f));
}

TEST_F(PulseAudioOutputTest, VolumeStepsChangeTheLevelAndLeaveMuteAsTheUserSetIt)
{
    const auto device = output->defaultOutputDevice();
    ASSERT_TRUE(device);
    ASSERT_TRUE(output->setVolume(*device, mainVolumeElement, 0.5f));
    // pactl may be missing; the steps are then still tested and only the mute check is left out.
    const bool canMute = pactl({QStringLiteral("set-sink-mute"), QStringLiteral("tav_test"), QStringLiteral("1")});

    sim::ManualScheduler scheduler;
    SystemVolumeController controller(scheduler, *output, scheduler.mainQueue());
    QList<std::optional<Failure>> reports;
    controller.onAdjusted = [&](const QUuid&) { reports.append(std::nullopt); };
    controller.onFailure = [&](const QUuid&, Failure failure) { reports.append(failure); };
    // Performs one adjustment and returns its outcome: nullopt for success, else the failure. The
    // scheduler is settled inside the wait so that the controller's queued work gets run. If no
    // report arrives, value() falls back to controllerStopped, which no caller expects.
    const auto step = [&](SystemVolumeAdjustment adjustment) {
        reports.clear();
        controller.adjust(adjustment, QUuid::createUuid());
        EXPECT_TRUE(test::waitUntil([&] { return !reports.isEmpty(); }, 10, [&] { scheduler.settle(); }));
        return reports.value(0, Failure::controllerStopped);
    };
    // One step is 0.1: from 0.5 up to 0.6, then twice down through 0.5 to 0.4.
    EXPECT_EQ(step(SystemVolumeAdjustment::increase), std::nullopt);
    EXPECT_EQ(rounded(output->volume(*device, mainVolumeElement)), 0.6f);
    EXPECT_EQ(step(SystemVolumeAdjustment::decrease), std::nullopt);
    EXPECT_EQ(step(SystemVolumeAdjustment::decrease), std::nullopt);
    EXPECT_EQ(rounded(output->volume(*device, mainVolumeElement)), 0.4f);
    if (canMute) {
        // The sink was muted before the steps, so neither raising nor lowering the level may have
        // unmuted it.
        EXPECT_EQ(output->isMuted(*device), true);
    }

    // The server going away is the failure the volume actions already know.
    pulse.kill();
    EXPECT_EQ(step(SystemVolumeAdjustment::increase), Failure::noDefaultOutputDevice);
    controller.stop();
}

TEST(PulseAudioOutput, WithoutAServerThereIsNoDevice)
{
    QTemporaryDir directory;
    // The folder exists but is empty, so connecting fails for want of a socket. The calls below
    // must still return, with id 1 standing for a device nobody offered.
    PulseAudioOutput output("unix:" + QFile::encodeName(directory.path()) + "/nothing-here");
    EXPECT_EQ(output.defaultOutputDevice(), std::nullopt);
    EXPECT_FALSE(output.hasVolume(1, mainVolumeElement));
    EXPECT_EQ(output.volume(1, mainVolumeElement), std::nullopt);
    EXPECT_FALSE(output.setVolume(1, mainVolumeElement, 0.5f));
}
