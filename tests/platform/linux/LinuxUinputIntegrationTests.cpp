// The backend over the machine's real devices: a keyboard made through uinput
// is grabbed by TAV, and what TAV writes to its own device is read back from
// that device's event node. Skipped where /dev/uinput or the event nodes
// cannot be opened (the default for a user outside the input group).

#include "platform/SystemScheduler.h"
#include "platform/linux/EvdevInputDevices.h"
#include "platform/linux/LinuxInput.h"
#include "support/ServerProcess.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <unistd.h>


using namespace tav::platform;
using namespace tav::platform::linuxinput;

namespace {

// Waits for `condition` for at most five seconds.
bool within(const std::function<bool()>& condition)
{
    return tav::test::waitUntil(condition, 5);
}

} // namespace

TEST(LinuxUinputIntegration, GrabsAKeyboardAndPassesItsKeysThroughTavsDevice)
{
    const int probe = ::open(EvdevInputDevices::uinputNode, O_WRONLY | O_CLOEXEC);
    if (probe < 0)
        GTEST_SKIP() << "/dev/uinput cannot be opened for writing here";
    ::close(probe);

    // The test's own keyboard.
    libevdev* prototype = libevdev_new();
    libevdev_set_name(prototype, "TAV test keyboard");
    libevdev_enable_event_type(prototype, EV_KEY);
    for (unsigned code = KEY_ESC; code <= KEY_Z + 20; ++code)
        libevdev_enable_event_code(prototype, EV_KEY, code, nullptr);
    libevdev_uinput* keyboard = nullptr;
    ASSERT_EQ(libevdev_uinput_create_from_device(prototype, LIBEVDEV_UINPUT_OPEN_MANAGED, &keyboard), 0);

    SystemScheduler scheduler;
    LinuxInput input(scheduler, std::make_unique<EvdevInputDevices>());
    if (!within([&] { return input.preflightListenAccess(); })) {
        libevdev_uinput_destroy(keyboard);
        libevdev_free(prototype);
        GTEST_SKIP() << "the event device nodes cannot be opened for reading here";
    }
    auto queue = scheduler.makeSerialQueue(QStringLiteral("tap"));
    auto tap = input.createSessionTap(TapPlacement::head, eventTypeBit(InputEventType::keyDown), [](InputEvent&) {
        return TapDecision::pass;
    });
    ASSERT_NE(tap, nullptr);
    ASSERT_TRUE(tap->attach(queue));
    tap->setEnabled(true);
    const QString keyboardNode = QString::fromUtf8(libevdev_uinput_get_devnode(keyboard));
    ASSERT_TRUE(within([&] {
        for (const auto& device : input.devices())
            if (device.node == keyboardNode && device.isGrabbed)
                return true;
        return false;
    }));

    // TAV's own device, found by its name, is read here as the desktop would read it.
    int outputDescriptor = -1;
    libevdev* output = nullptr;
    ASSERT_TRUE(within([&] {
        for (const QString& node : EvdevInputDevices().eventDeviceNodes()) {
            const int descriptor = ::open(node.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            libevdev* device = nullptr;
            if (descriptor >= 0 && libevdev_new_from_fd(descriptor, &device) == 0
                && QString::fromUtf8(libevdev_get_name(device)) == QLatin1String(LinuxInput::outputDeviceName)) {
                outputDescriptor = descriptor;
                output = device;
                return true;
            }
            if (device)
                libevdev_free(device);
            if (descriptor >= 0)
                ::close(descriptor);
        }
        return false;
    }));

    for (const int value : {1, 0}) {
        libevdev_uinput_write_event(keyboard, EV_KEY, KEY_K, value);
        libevdev_uinput_write_event(keyboard, EV_SYN, SYN_REPORT, 0);
    }
    QList<std::pair<int, int>> keys;
    ASSERT_TRUE(within([&] {
        input_event event{};
        while (libevdev_next_event(output, LIBEVDEV_READ_FLAG_NORMAL, &event) == LIBEVDEV_READ_STATUS_SUCCESS)
            if (event.type == EV_KEY)
                keys.append({event.code, event.value});
        return keys.size() >= 2;
    }));
    EXPECT_EQ(keys, (QList<std::pair<int, int>>{{KEY_K, 1}, {KEY_K, 0}}));

    tap->invalidate();
    input.stop();
    libevdev_free(output);
    ::close(outputDescriptor);
    libevdev_uinput_destroy(keyboard);
    libevdev_free(prototype);
}
