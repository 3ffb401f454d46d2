#pragma once
// A column of recorder controls in their states, each driven on a virtual
// desktop, for the screenshot tool.

#include <QWidget>

#include <memory>

namespace tav::tools {

/// The strip; it owns the desktops its recorders record on.
std::unique_ptr<QWidget> makeRecorderStrip(bool dark);

} // namespace tav::tools
