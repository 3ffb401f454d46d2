#pragma once
// The action recorder as the editor places it: a recorder control in action
// mode that takes the editor's action on every refresh and writes each
// captured action back through the callback given once.

#include "TAV/windows/recorder/ShortcutRecorderView.h"

#include <QWidget>

#include <functional>

namespace tav {

class ActionRecorderView final : public QWidget {
    Q_OBJECT
public:
    /// `writeAction` gets every captured action at once; `changed` follows one main-queue turn later,
    /// for the editor's own refresh.
    ActionRecorderView(platform::RecorderPlatform& platform, bool dark,
        std::function<void(const ShortcutAction&)> writeAction, QWidget* parent = nullptr);

    /// The editor's refresh: its action.
    void setValue(const std::optional<ShortcutAction>& action);

    ShortcutRecorderView& control() { return *m_control; }

signals:
    void changed();

private:
    void showAccessibility(const std::optional<ShortcutAction>& action);

    ShortcutRecorderView* m_control;
    platform::Scheduler& m_scheduler;
};

} // namespace tav
