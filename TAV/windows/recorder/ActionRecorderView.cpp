/*
 * Hosts a recorder control in action mode and joins it to the editor. A captured action goes out
 * through the write callback first, then renews the accessibility text, and the changed signal
 * follows on a later main-queue turn. In the other direction, setValue puts the editor's action
 * into the recorder, the accessibility text and the drawn control together.
 */
#include "TAV/windows/recorder/ActionRecorderView.h"

#include "TAV/windows/recorder/RecorderHosting.h"
#include "TAV/windows/recorder/ShortcutRecorderDisplay.h"

namespace tav {

namespace display = ShortcutRecorderDisplay;

ActionRecorderView::ActionRecorderView(platform::RecorderPlatform& platform, bool dark,
    std::function<void(const ShortcutAction&)> writeAction, QWidget* parent)
    : QWidget(parent)
    , m_control(new ShortcutRecorderView(ShortcutRecorder::Mode::action, platform, dark, this))
    , m_scheduler(platform.scheduler)
{
    recorderhosting::embed(*this, *m_control);
    m_control->recorder().setOnActionChange(
        [this, write = std::move(writeAction)](const ShortcutAction& action) {
            if (write)
                write(action);
            showAccessibility(action);
            recorderhosting::refreshNextTurn(m_scheduler, this);
        });
    // Starts without an action, so the accessibility text is in place before the editor's first
    // refresh.
    setValue(std::nullopt);
}

void ActionRecorderView::setValue(const std::optional<ShortcutAction>& action)
{
    m_control->recorder().setAction(action);
    showAccessibility(action);
    m_control->update();
}

void ActionRecorderView::showAccessibility(const std::optional<ShortcutAction>& action)
{
    m_control->setAccessibility(display::actionAccessibilityLabel(), display::actionAccessibilityHelp(),
        display::actionAccessibilityValue(action));
}

} // namespace tav
