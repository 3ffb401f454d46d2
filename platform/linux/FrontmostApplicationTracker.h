#pragma once
// Follows which application is frontmost from one desktop source (an X server,
// a compositor's socket) on a thread of its own, and reports each change. The
// source is outside input: a source that is missing, fails or talks nonsense
// reports that no application is known and is connected to again after a
// pause that grows with each failure in a row, up to `maximumReconnectPause`.

#include "platform/Workspace.h"
#include "platform/linux/DesktopEntries.h"

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace tav::platform {

class FrontmostApplicationTracker {
public:
    /// Called on the tracker's thread; absent means no application is known.
    using Report = std::function<void(const std::optional<RunningApplication>& application)>;

    static constexpr std::chrono::seconds maximumReconnectPause{30};

    virtual ~FrontmostApplicationTracker();
    FrontmostApplicationTracker(const FrontmostApplicationTracker&) = delete;
    FrontmostApplicationTracker& operator=(const FrontmostApplicationTracker&) = delete;

    /// Connects and follows on the tracker's thread; a second start does nothing.
    void start(Report report);
    /// No report runs after this returns, and it returns within about a second whatever the source
    /// does. Subclasses call it first in their destructor.
    void stop();

protected:
    FrontmostApplicationTracker();

    /// Connects to the source and reports what is frontmost now; the descriptor to wait on, or -1
    /// when the source is not there.
    virtual int connectSource() = 0;
    /// The descriptor has input (or the source may have queued some); false ends the following.
    virtual bool readAvailable() = 0;
    /// Closes what connectSource() opened. Called on the tracker's thread.
    virtual void disconnectSource() = 0;

    void report(const std::optional<RunningApplication>& application);
    /// Readable once stop() has been called: every wait of the tracker's thread includes it.
    int stopDescriptor() const { return m_stopEvent; }

    /// The application of a window as the source named it: the first of `classes` (X11 classes or a
    /// Wayland app id) that a desktop entry claims gives that entry's id, else the first usable one
    /// itself; the file manager is named as the workspace names it. Names that are empty, too long
    /// or hold control characters are not used, nor a process id outside 1…2³¹−1.
    static RunningApplication applicationOf(DesktopEntries& entries, const QStringList& classes, double pid);

private:
    void run();
    /// Connects and follows until the source fails (false) or stop() is called (true).
    bool follow();
    /// Waits `pause` unless stop() is called first (true).
    bool waitForStop(std::chrono::milliseconds pause) const;

    Report m_report;
    // Whether the last report said that no application is known (absent before the first); the
    // tracker's thread only.
    std::optional<bool> m_reportedNothing;
    int m_stopEvent = -1;
    std::thread m_thread;
};

} // namespace tav::platform
