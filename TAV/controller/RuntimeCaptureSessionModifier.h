#pragma once
// The guard every editing sheet holds so that the engine stays stopped while
// the sheet is on screen.

#include <QUuid>

namespace tav {

/// The side of the controller that a sheet's capture session talks to.
class CaptureSessionHost {
public:
    virtual ~CaptureSessionHost() = default;
    virtual void beginCaptureSession(const QUuid& sessionID) = 0;
    /// Ends the session and, when it was the last one, refreshes the runtime.
    virtual void endCaptureSession(const QUuid& sessionID) = 0;
};

/// Held by every editing sheet: opens its session when the sheet appears and closes it when
/// the sheet disappears or is destroyed, each at most once per appearance.
class RuntimeCaptureSessionModifier {
public:
    explicit RuntimeCaptureSessionModifier(CaptureSessionHost& host);
    ~RuntimeCaptureSessionModifier();
    RuntimeCaptureSessionModifier(const RuntimeCaptureSessionModifier&) = delete;
    RuntimeCaptureSessionModifier& operator=(const RuntimeCaptureSessionModifier&) = delete;

    /// On appear.
    void beginSession();
    /// On disappear.
    void endSession();

    const QUuid& sessionID() const { return m_sessionID; }
    bool isActive() const { return m_isActive; }

private:
    CaptureSessionHost& m_host;
    QUuid m_sessionID;
    bool m_isActive = false;
};

} // namespace tav
