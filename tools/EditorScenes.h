#pragma once
// The shortcut editor in the states the screenshots show, recorded through a
// virtual desktop of its own as a user would record them.

#include <QDialog>
#include <QString>

#include <memory>

namespace tav {
class TAVController;
}

namespace tav::tools {

/// Every scene name: editor-new, editor-chord, editor-hold, editor-hyper, editor-apps, editor-conflict.
bool isEditorScene(const QString& view);
/// The editor over `controller` in the scene `view`, opened over `parent`.
std::unique_ptr<QDialog> makeEditorScene(
    const QString& view, TAVController& controller, bool dark, QWidget* parent);

} // namespace tav::tools
