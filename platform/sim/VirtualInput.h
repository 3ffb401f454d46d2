#pragma once
// The virtual desktop's input: event taps, posting, the two access
// permissions, and the keyboard, mouse and trackpad a test types on.
//
// Every event, whether typed, posted to the session or posted to one process,
// joins one first-in first-out stream that a queue of its own (the window
// server) works through: typed and session events pass the attached, enabled
// taps head first, each callback running on its tap's queue while the window
// server waits for its decision; what survives is delivered to the frontmost
// application. Events posted to one process skip the taps and land in that
// process. A tap whose queue does not answer within tapTimeout of virtual time
// is disabled by timeout. Nothing of this runs until the scheduler settles.

#include "platform/EventPosting.h"
#include "platform/EventTap.h"
#include "platform/InputAccess.h"

#include <QList>

#include <memory>
#include <optional>

namespace tav::sim {

class ManualScheduler;
class VirtualWorkspace;

/// Operations a test can make fail.
enum class Fault {
    tapCreationAtHead,
    tapCreationAtTail,
    runLoopAttachment,
    tapEnable,
    /// Enabling a tap again after the system disabled it.
    tapReenable,
    eventSourceCreation,
    eventCreation,
    eventCopy,
    sessionPost,
    processPost,
};

/// A tap as the window server sees it.
struct TapInfo {
    quint64 id = 0;
    platform::TapPlacement placement = platform::TapPlacement::head;
    platform::EventTypeMask mask = 0;
    bool isAttached = false;
    bool isEnabled = false;
    /// Disabled by timeout or user input, and not enabled again since.
    bool isDisabledBySystem = false;
    const platform::Queue* queue = nullptr;
};

/// One event a program posted.
struct PostedEvent {
    platform::InputEvent event;
    /// Set for events posted to one process.
    std::optional<qint32> processIdentifier;
    quint64 postedAt = 0;
};

/// A trackpad swipe: scroll events with phases, then a momentum tail whose deltas halve each step.
struct TrackpadSwipe {
    /// Points over the whole swipe; positive is up.
    double vertical = 0;
    /// Points over the whole swipe; positive is left.
    double horizontal = 0;
    int steps = 5;
    double interval = 0.016;
    int momentumSteps = 5;
};

class VirtualInput final : public platform::EventTaps,
                           public platform::EventPosting,
                           public platform::InputAccess {
public:
    /// Virtual seconds the window server waits for a tap's decision before disabling it by timeout.
    static constexpr double tapTimeout = 1.0;
    /// Presses of one button closer together than this count up the click state.
    static constexpr double doubleClickInterval = 0.5;

    VirtualInput(ManualScheduler& scheduler, VirtualWorkspace& workspace);
    ~VirtualInput() override;
    VirtualInput(const VirtualInput&) = delete;
    VirtualInput& operator=(const VirtualInput&) = delete;

    std::unique_ptr<platform::EventTap> createSessionTap(platform::TapPlacement placement,
        platform::EventTypeMask mask, platform::EventTapCallback callback) override;

    std::optional<platform::EventSource> makeEventSource(platform::EventSourceState state) override;
    std::optional<platform::InputEvent> makeKeyboardEvent(
        const platform::EventSource& source, qint64 keyCode, bool isDown) override;
    std::optional<platform::InputEvent> makeMouseEvent(const platform::EventSource& source,
        platform::InputEventType type, QPointF location, qint64 button) override;
    std::optional<platform::InputEvent> copyEvent(const platform::InputEvent& event) override;
    /// hidSystem: the modifier keys held on the keyboard (with their device bits) and caps lock;
    /// combinedSession: those and the modifier keys posted events left down.
    quint64 modifierFlags(platform::EventSourceState state) const override;
    /// False without post access or under the sessionPost fault.
    bool post(const platform::InputEvent& event) override;
    /// False without post access, under the processPost fault, or when no such process runs.
    bool postToProcess(qint32 processIdentifier, const platform::InputEvent& event) override;

    bool preflightListenAccess() const override;
    bool requestListenAccess() override;
    bool preflightPostAccess() const override;
    bool requestPostAccess() override;

    // The hardware. Events are stamped with the virtual time and pointer position of the moment they
    // happen and carry the held modifiers' flags (device bits and the non-coalesced bit included).

    /// A modifier key gives a flags-changed event with the new flags; caps lock toggles its flag
    /// on press and gives nothing on release; any other key gives a key-down and, while it is the
    /// last key pressed and held, repeats as time advances. A key already down is ignored.
    void keyDown(qint64 keyCode);
    void keyUp(qint64 keyCode);
    /// Repeats start `initialDelay` seconds after the press and follow every `interval` seconds;
    /// an interval of 0 turns repeats off. 0.5 and 0.1 until told otherwise.
    void setKeyRepeat(double initialDelay, double interval);
    void mouseDown(qint64 button);
    void mouseUp(qint64 button);
    /// Moves the pointer; while a button is held it drags there in `steps` events.
    void movePointer(QPointF to, int steps = 1);
    /// One wheel tick of whole lines (positive up, positive left).
    void wheel(qint64 lines, qint64 horizontalLines = 0);
    /// Starts a swipe; its first event happens now, the rest as time advances. Answers the seconds
    /// until its last event.
    double swipe(const TrackpadSwipe& swipe);
    /// A hardware event exactly as given (stamped now when it has no time stamp); the keyboard,
    /// mouse and pointer state are left as they are.
    void inject(const platform::InputEvent& event);

    /// Keys physically held, in press order.
    QList<qint64> heldKeys() const;
    QList<qint64> heldMouseButtons() const;
    QPointF pointer() const;

    /// The valid taps in the order events pass them.
    QList<TapInfo> taps() const;
    /// The system disables the tap (reason tapDisabledByTimeout or tapDisabledByUserInput) and tells
    /// its callback, in turn with the events before it.
    void disableTap(quint64 id, platform::InputEventType reason);

    /// Both permissions are granted until told otherwise. Taps need listen access; posting needs
    /// post access.
    void setListenAccess(bool granted);
    void setPostAccess(bool granted);
    int listenAccessRequestCount() const;
    int postAccessRequestCount() const;
    /// From now on the operation fails, after `successesFirst` more successes; failing false clears it.
    void setFault(Fault fault, bool failing, int successesFirst = 0);

    /// Every event accepted by post() and postToProcess(), oldest first.
    QList<PostedEvent> postedEvents() const;
    /// Modifier keys that posted flags-changed events pressed and that neither a posted event nor a
    /// hardware release reaching the application has let go of since.
    QList<qint64> postedModifierKeys() const;

    struct State;

private:
    enum class Origin { hardware, session };

    void submit(const platform::InputEvent& event, Origin origin);
    void route(platform::InputEvent event, Origin origin);
    void repeat(qint64 keyCode, quint64 generation);

    ManualScheduler& m_scheduler;
    VirtualWorkspace& m_workspace;
    std::shared_ptr<State> m_state;
    std::shared_ptr<platform::Queue> m_windowServer;
};

} // namespace tav::sim
