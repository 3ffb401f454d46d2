/*
 * Embeds a ShortcutRecorderView in trigger mode and moves values both ways: the editor's refresh
 * goes into the recorder through setValue, and a captured trigger goes out through the write
 * callback. The accessibility texts are derived from the recorder's own state, so they are set
 * again after either path has changed it.
 */
#include "TAV/windows/recorder/TriggerRecorderView.h"

#include "TAV/windows/recorder/RecorderHosting.h"
#include "TAV/windows/recorder/ShortcutRecorderDisplay.h"

namespace tav {

TriggerRecorderView::TriggerRecorderView(platform::RecorderPlatform& platform, bool dark,
    std::function<void(const std::optional<ShortcutTrigger>&)> writeTrigger, QWidget* parent)
    : QWidget(parent)
    , m_control(new ShortcutRecorderView(ShortcutRecorder::Mode::trigger, platform, dark, this))
    , m_scheduler(platform.scheduler)
{
    recorderhosting::embed(*this, *m_control);
    m_control->recorder().setOnTriggerChange(
        [this, write = std::move(writeTrigger)](const std::optional<ShortcutTrigger>& trigger) {
            // An empty std::function would throw when called. The write comes before the refresh,
            // which is put off to a later turn and so finds the trigger already written.
            if (write)
                write(trigger);
            configureAccessibility();
            recorderhosting::refreshNextTurn(m_scheduler, this);
        });
    configureAccessibility();
}

void TriggerRecorderView::setValue(
    const std::optional<ShortcutTrigger>& trigger, const ShortcutTriggerInterpretation& interpretation)
{
    m_control->recorder().setTrigger(trigger);
    m_control->recorder().setTriggerInterpretation(interpretation);
    configureAccessibility();
    m_control->update();
}

void TriggerRecorderView::configureAccessibility()
{
    namespace display = ShortcutRecorderDisplay;
    const ShortcutRecorder& recorder = m_control->recorder();
    const auto& interpretation = recorder.triggerInterpretation();
    m_control->setAccessibility(display::triggerAccessibilityLabel(interpretation),
        display::triggerAccessibilityHelp(interpretation),
        display::triggerAccessibilityValue(recorder.trigger(), interpretation));
}

} // namespace tav
