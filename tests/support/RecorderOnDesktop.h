#pragma once
// A shortcut recorder on the virtual desktop with a host that only records:
// a window at (0, 0, 800, 600), the keyboard focus as a flag, and every value
// handed back as its display text.

#include "TAV/model/ShortcutDisplayText.h"
#include "TAV/windows/recorder/ShortcutRecorder.h"
#include "platform/sim/VirtualDesktop.h"

#include <QStringList>

namespace tav::test {

class RecordingRecorderHost final : public ShortcutRecorderHost {
public:
    ShortcutRecorder* recorder = nullptr;
    bool window = true;
    bool firstResponder = false;
    QRectF frame{0, 0, 800, 600};
    QList<QRectF> popups;
    int redraws = 0;

    bool hasWindow() const override { return window; }
    bool isFirstResponder() const override { return firstResponder; }
    void makeFirstResponder() override
    {
        if (recorder->becomeFirstResponder())
            firstResponder = true;
    }
    void makeNoFirstResponder() override
    {
        if (!firstResponder)
            return;
        firstResponder = false;
        recorder->resignFirstResponder();
    }
    std::optional<QRectF> windowFrame() const override
    {
        return window ? std::optional<QRectF>(frame) : std::nullopt;
    }
    QList<QRectF> openPopupFrames() const override { return popups; }
    void redraw() override { ++redraws; }
};

struct RecorderOnDesktop {
    explicit RecorderOnDesktop(ShortcutRecorder::Mode mode)
        : recorder(mode, services, host)
    {
        host.recorder = &recorder;
        recorder.setOnTriggerChange([this](const std::optional<ShortcutTrigger>& trigger) {
            handedBack.append(trigger ? displayText(*trigger) : QStringLiteral("none"));
        });
        recorder.setOnActionChange(
            [this](const ShortcutAction& action) { handedBack.append(displayText(action)); });
    }

    /// A click on the recorder, as the window would pass it on.
    void click()
    {
        recorder.focusRecorder();
        desktop.settle();
    }
    bool isRecording() const { return host.firstResponder && recorder.isTapRunning(); }

    sim::VirtualDesktop desktop;
    platform::RecorderPlatform services = desktop.recorderPlatform();
    RecordingRecorderHost host;
    ShortcutRecorder recorder;
    QStringList handedBack;
};

} // namespace tav::test
