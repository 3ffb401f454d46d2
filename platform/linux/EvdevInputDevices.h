#pragma once
// The input device system of a real machine: event devices read through
// libevdev, their arrivals and removals through libudev, and TAV's output
// device made through libevdev's uinput helpers on /dev/uinput.

#include "platform/linux/InputDevices.h"

namespace tav::platform::linuxinput {

class EvdevInputDevices final : public InputDeviceSystem {
public:
    static constexpr const char* uinputNode = "/dev/uinput";

    QStringList eventDeviceNodes() override;
    std::unique_ptr<DeviceMonitor> makeMonitor() override;
    std::unique_ptr<InputDevice> open(const QString& node, QString& error) override;
    bool canCreateOutput() override;
    std::unique_ptr<OutputDevice> createOutput(const QString& name, QString& error) override;
};

} // namespace tav::platform::linuxinput
