#pragma once
// Thread names as the debugger and the process list show them.

#include <QString>

namespace tav::platform {

/// Names the calling thread. The kernel keeps only the first 15 bytes.
void setCurrentThreadName(const QString& name);
/// The calling thread's name as the kernel keeps it.
QString currentThreadName();

} // namespace tav::platform
