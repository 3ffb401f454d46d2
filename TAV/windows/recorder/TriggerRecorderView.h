#pragma once
// The trigger recorder as the editor places it: a recorder control in trigger
// mode that takes the editor's trigger and interpretation on every refresh and
// writes each captured trigger back through the callback given once.

#include "TAV/windows/recorder/ShortcutRecorderView.h"

#include <QWidget>

#include <functional>

namespace tav {

class TriggerRecorderView final : public QWidget {
    Q_OBJECT
public:
    /// `writeTrigger` gets every captured trigger at once (none when a § as Hyper recording is
    /// abandoned); `changed` follows one main-queue turn later, for the editor's own refresh.
    TriggerRecorderView(platform::RecorderPlatform& platform, bool dark,
        std::function<void(const std::optional<ShortcutTrigger>&)> writeTrigger, QWidget* parent = nullptr);

    /// The editor's refresh: its trigger and interpretation.
    void setValue(
        const std::optional<ShortcutTrigger>& trigger, const ShortcutTriggerInterpretation& interpretation);

    ShortcutRecorderView& control() { return *m_control; }

signals:
    void changed();

private:
    void configureAccessibility();

    ShortcutRecorderView* m_control;
    platform::Scheduler& m_scheduler;
};

} // namespace tav
