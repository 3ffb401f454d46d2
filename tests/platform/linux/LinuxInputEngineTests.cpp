// The real engine over the Linux input backend with fake devices, and the end
// of a run by a termination signal while a chord's output is half posted.

#include "TAV/engine/EventThreadOwner.h"
#include "TAV/engine/GlobalShortcutEngine.h"
#include "TAV/engine/SyntheticKeyboardEvents.h"
#include "TAV/model/ShortcutPreset.h"
#include "platform/SystemScheduler.h"
#include "platform/ThreadName.h"
#include "platform/linux/LinuxDesktop.h"
#include "platform/linux/LinuxInput.h"
#include "platform/linux/TerminationSignals.h"
#include "platform/sim/VirtualAudioOutput.h"

#include "platform/linux/FakeInputDevices.h"
#include "fixtures/ShortcutFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <csignal>

#include <unistd.h>

using namespace tav;
using namespace tav::platform;
using tav::test::FakeInputDevices;
using tav::test::KeyWrite;

namespace {

const QString keyboard = QStringLiteral("/dev/input/event1");

void serveMainQueue()
{
    QCoreApplication::processEvents();
}

// The real engine and its outputs over the backend; the input sources are the desktop's none.
std::shared_ptr<GlobalShortcutEngine> makeEngine(
    SystemScheduler& scheduler, LinuxInput& input, LinuxWorkspace& workspace, AudioOutput& audio)
{
    static LinuxInputSources inputSources;
    const Platform platform{
        scheduler, input, input, input, workspace, inputSources, audio, DesktopVocabulary::linuxDesktop()};
    GlobalShortcutEngine::Outputs outputs;
    outputs.systemVolumeController
        = std::make_shared<SystemVolumeController>(scheduler, audio, scheduler.mainQueue());
    outputs.horizontalScrollExecutor = std::make_shared<HorizontalScrollExecutor>();
    outputs.syntheticKeyboardEmitter = std::make_shared<SyntheticKeyboardEventEmitter>(scheduler, input);
    return GlobalShortcutEngine::make(platform, std::move(outputs));
}

// The virtual desktop's audio output, noting the thread of every volume read and write.
class ThreadNotingAudio final : public AudioOutput {
public:
    ThreadNotingAudio()
    {
        m_audio.setDevice(1, {{{mainVolumeElement, 0.5f}}, {mainVolumeElement}, std::nullopt, {}, {}});
        m_audio.setDefaultOutputDevice(1);
    }

    std::optional<AudioDeviceId> defaultOutputDevice() const override
    {
        note();
        return m_audio.defaultOutputDevice();
    }
    bool hasVolume(AudioDeviceId device, quint32 element) const override
    {
        return m_audio.hasVolume(device, element);
    }
    bool isVolumeSettable(AudioDeviceId device, quint32 element) const override
    {
        return m_audio.isVolumeSettable(device, element);
    }
    std::optional<float> volume(AudioDeviceId device, quint32 element) const override
    {
        note();
        return m_audio.volume(device, element);
    }
    bool setVolume(AudioDeviceId device, quint32 element, float value) override
    {
        note();
        return m_audio.setVolume(device, element, value);
    }
    std::optional<std::array<quint32, 2>> preferredStereoChannels(AudioDeviceId device) const override
    {
        return m_audio.preferredStereoChannels(device);
    }

    QSet<QString> threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }
    int writes() const { return int(m_audio.writes().size()); }

private:
    void note() const
    {
        std::lock_guard lock(m_mutex);
        m_threads.insert(currentThreadName());
    }

    sim::VirtualAudioOutput m_audio;
    mutable std::mutex m_mutex;
    mutable QSet<QString> m_threads;
};

// The real engine on a Linux desktop whose one keyboard is a fake device.
class LinuxInputEngineOnFakeKeyboard : public ::testing::Test {
protected:
    LinuxInputEngineOnFakeKeyboard()
    {
        devices.addKeyboard(keyboard);
        engine = makeEngine(scheduler, input, workspace, audio);
        engine->onBindingTriggered = [&](const QUuid&) { ++triggered; };
    }
    ~LinuxInputEngineOnFakeKeyboard() override
    {
        engine->stop();
        EXPECT_TRUE(devices.waitUntil([&] { return !devices.isGrabbed(keyboard); }));
    }

    void start(const QList<ShortcutBinding>& bindings)
    {
        engine->updateBindings(bindings);
        ASSERT_TRUE(engine->start());
        ASSERT_TRUE(devices.waitUntil([&] { return devices.isGrabbed(keyboard); }));
    }
    /// Taps `key` under `modifier`, letting go of the modifier once the key's release has come out
    /// of TAV's device and only the user's modifier is down there again, and waits until TAV's
    /// device holds nothing.
    void chord(quint16 modifier, quint16 key)
    {
        const qsizetype before = devices.writtenKeys().size();
        devices.press(keyboard, modifier);
        devices.press(keyboard, key);
        devices.release(keyboard, key);
        ASSERT_TRUE(devices.waitUntil(
            [&] {
                return devices.writtenKeys().mid(before).contains(KeyWrite{key, 0})
                    && devices.outputHeld() == QSet<quint16>{modifier};
            },
            5, serveMainQueue));
        devices.release(keyboard, modifier);
        ASSERT_TRUE(devices.waitUntil(
            [&] { return devices.allRead(keyboard) && devices.outputHeld().isEmpty(); }, 5, serveMainQueue));
    }

    SystemScheduler scheduler;
    FakeInputDevices devices;
    LinuxInput input{scheduler, devices.system(), 30};
    LinuxWorkspace workspace{scheduler.mainQueue()};
    // No sound server here: the volume stays on the virtual desktop's output.
    sim::VirtualAudioOutput audio;
    std::shared_ptr<GlobalShortcutEngine> engine;
    std::atomic<int> triggered = 0;
};

} // namespace

TEST_F(LinuxInputEngineOnFakeKeyboard, TurnsCtrlKIntoItsBoundOutputOnTavsDevice)
{
    // Command+K (Ctrl+K) sends Control+B (Super+B).
    start({test::makeBinding(ShortcutTrigger::keyboard({40}, ShortcutModifiers::command),
        ShortcutAction::keyboard(11, ShortcutModifiers::control))});

    devices.press(keyboard, KEY_LEFTCTRL);
    devices.press(keyboard, KEY_K);
    devices.release(keyboard, KEY_K);
    ASSERT_TRUE(devices.waitUntil(
        [&] { return devices.writtenKeys().contains(KeyWrite{KEY_B, 0}) && triggered == 1; }, 5, serveMainQueue));
    devices.release(keyboard, KEY_LEFTCTRL);
    ASSERT_TRUE(devices.waitUntil(
        [&] { return devices.allRead(keyboard) && devices.outputHeld().isEmpty(); }, 5, serveMainQueue));

    // The user's Ctrl goes out, is let go of for the output, which presses Super+B, and is put back
    // until the user lets go of it; K itself never reaches the desktop.
    const QList<KeyWrite> expected{{KEY_LEFTCTRL, 1}, {KEY_LEFTCTRL, 0}, {KEY_LEFTMETA, 1}, {KEY_B, 1},
        {KEY_B, 0}, {KEY_LEFTMETA, 0}, {KEY_LEFTCTRL, 1}, {KEY_LEFTCTRL, 0}};
    EXPECT_EQ(devices.writtenKeys(), expected);
    EXPECT_TRUE(devices.keysToDesktop(keyboard).isEmpty());
}

TEST_F(LinuxInputEngineOnFakeKeyboard, TheWindowsPresetTurnsSuperCIntoCtrlCAndLetsCtrlCPass)
{
    start(PresetOption::windows().bindings);

    chord(KEY_LEFTCTRL, KEY_C);
    // Copy as Linux has it reaches the application as it was typed, and nothing fired.
    EXPECT_EQ(devices.writtenKeys(),
        (QList<KeyWrite>{{KEY_LEFTCTRL, 1}, {KEY_C, 1}, {KEY_C, 0}, {KEY_LEFTCTRL, 0}}));
    EXPECT_EQ(triggered, 0);

    const qsizetype copied = devices.writtenKeys().size();
    chord(KEY_LEFTMETA, KEY_C);
    ASSERT_TRUE(devices.waitUntil([&] { return triggered == 1; }, 5, serveMainQueue));
    // The preset's "Copy" (Control+C, Super here) sends Command+C, which is Ctrl+C; Super is put
    // back until the user lets go of it (chord() waited for that, and for nothing held after).
    EXPECT_EQ(devices.writtenKeys().mid(copied, 7),
        (QList<KeyWrite>{{KEY_LEFTMETA, 1}, {KEY_LEFTMETA, 0}, {KEY_LEFTCTRL, 1}, {KEY_C, 1}, {KEY_C, 0},
            {KEY_LEFTCTRL, 0}, {KEY_LEFTMETA, 1}}));
}

TEST(LinuxInputEngine, TheReaderIsTheEventThreadAndAVolumeStepRunsElsewhere)
{
    SystemScheduler scheduler;
    FakeInputDevices devices;
    devices.addKeyboard(keyboard);
    LinuxInput input(scheduler, devices.system(), 30);
    LinuxWorkspace workspace(scheduler.mainQueue());
    ThreadNotingAudio audio;
    std::mutex writersMutex;
    QSet<QString> writers;
    devices.afterWrite = [&] {
        std::lock_guard lock(writersMutex);
        writers.insert(currentThreadName());
    };
    const auto engine = makeEngine(scheduler, input, workspace, audio);
    std::atomic<int> triggered = 0;
    engine->onBindingTriggered = [&](const QUuid&) { ++triggered; };

    // Ctrl+K (the stored Command+K) turns the volume up.
    engine->updateBindings({test::makeBinding(ShortcutTrigger::keyboard({40}, ShortcutModifiers::command),
        ShortcutAction::simple(ShortcutAction::Kind::increaseVolume))});
    ASSERT_TRUE(engine->start());
    ASSERT_TRUE(devices.waitUntil([&] { return devices.isGrabbed(keyboard); }));
    devices.press(keyboard, KEY_LEFTCTRL);
    devices.press(keyboard, KEY_K);
    devices.release(keyboard, KEY_K);
    devices.release(keyboard, KEY_LEFTCTRL);
    ASSERT_TRUE(devices.waitUntil(
        [&] { return devices.allRead(keyboard) && triggered == 1 && audio.writes() == 1; }, 5, serveMainQueue));

    // The user's Ctrl went out from the thread that read it, the engine's own; the volume was read
    // and written on a queue of its own.
    const QString eventThread = QString::fromLatin1(EventThreadOwner::threadName).left(15);
    {
        std::lock_guard lock(writersMutex);
        EXPECT_EQ(writers, QSet<QString>{eventThread});
    }
    EXPECT_FALSE(audio.threads().isEmpty());
    EXPECT_FALSE(audio.threads().contains(eventThread));
    engine->stop();
}

TEST(LinuxInputEngine, ATerminationSignalMidChordLeavesNothingPressedOnTavsDevice)
{
    SystemScheduler scheduler;
    FakeInputDevices devices;
    devices.addKeyboard(keyboard);
    LinuxInput input(scheduler, devices.system(), 30);
    auto emitter = std::make_shared<SyntheticKeyboardEventEmitter>(scheduler, input);
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, qApp, &QCoreApplication::quit);
    // What the application does on its way out: the engine stops its output, then the desktop goes.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [&] { emitter.reset(); });

    // ⌃⌥⇧⌘ + B: SIGTERM arrives once the first modifiers are down on TAV's device. It is sent
    // from the write itself: the chord holds them for a few milliseconds only.
    std::atomic<bool> raised = false;
    devices.afterWrite = [&] {
        if (devices.outputHeld().size() >= 2 && !raised.exchange(true))
            ::kill(::getpid(), SIGTERM);
    };
    emitter->emitRequest(SyntheticKeyboardEmissionRequest::key(11,
                             ShortcutModifiers::control | ShortcutModifiers::option | ShortcutModifiers::shift
                                 | ShortcutModifiers::command),
        {});
    ASSERT_TRUE(devices.waitUntil([&] { return raised.load(); }));
    // A guard in case the signal never comes through.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    QObject::disconnect(qApp, &QCoreApplication::aboutToQuit, qApp, nullptr);
    input.stop();

    EXPECT_TRUE(devices.outputHeld().isEmpty());
    EXPECT_FALSE(devices.hasOutput());
}
