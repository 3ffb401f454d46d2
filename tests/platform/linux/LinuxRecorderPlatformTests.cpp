// Where the recorder records on Linux: through the global input backend while
// its access is granted (the keyboards are grabbed while the tap is enabled and
// the held modifiers are every keyboard's), else through TAV's own windows.

#include "platform/linux/LinuxRecorderPlatform.h"

#include "platform/SystemScheduler.h"
#include "platform/linux/FakeInputDevices.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tav::platform;
using tav::test::FakeInputDevices;

namespace {

const QString keyboard = QStringLiteral("/dev/input/event1");

} // namespace

TEST(LinuxRecorderPlatform, RecordsThroughTheBackendOnlyWhileItsAccessIsGranted)
{
    const struct {
        const char* label;
        bool openable;
    } cases[] = {
        {"access granted", true},
        {"no access", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SystemScheduler scheduler;
        FakeInputDevices devices;
        devices.addKeyboard(keyboard);
        devices.setOpenable(keyboard, c.openable);
        LinuxInput input(scheduler, devices.system(), 30);
        LinuxRecorderPlatform recorder(
            scheduler, [] {}, &input);
        RecorderPlatform& services = recorder.services();

        const auto tap = services.eventTaps.createSessionTap(
            TapPlacement::head, EventTypeMask(~0ULL), [](InputEvent&) { return TapDecision::pass; });
        ASSERT_NE(tap, nullptr);
        ASSERT_TRUE(tap->attach(scheduler.mainQueue()));
        tap->setEnabled(true);
        if (c.openable) {
            EXPECT_TRUE(devices.waitUntil(
                [&] { return devices.isGrabbed(keyboard); }, 5, [] { QCoreApplication::processEvents(); }));
            devices.press(keyboard, KEY_LEFTCTRL);
            EXPECT_TRUE(
                devices.waitUntil([&] { return (services.heldModifierFlags() & EventFlag::command) != 0; }, 5,
                    [] { QCoreApplication::processEvents(); }));
            devices.release(keyboard, KEY_LEFTCTRL);
        } else {
            // Nothing of the desktop's is taken; the recorder sees only TAV's own windows.
            EXPECT_FALSE(devices.waitUntil([&] { return devices.isGrabbed(keyboard); }, 0.2));
            EXPECT_EQ(services.heldModifierFlags() & EventFlag::command, 0u);
        }
        tap->invalidate();
        EXPECT_TRUE(devices.waitUntil(
            [&] { return !devices.isGrabbed(keyboard); }, 5, [] { QCoreApplication::processEvents(); }));
    }
}
