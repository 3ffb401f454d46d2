/*
 * Turns a shortcut action into keyboard output, an input source change, an opened file manager or
 * a click, and reports the outcome through a completion. The work goes through Services, a set of
 * replaceable functions held in a shared Core. Keyboard output goes straight to the emitter, while
 * input source changes and file manager launches are queued first. The pointer path chains two
 * steps: a click on the system-actions queue, then, once it has settled, the ordinary execute
 * path.
 */
#include "TAV/engine/BuiltInActionExecutor.h"

#include "TAV/engine/InputSourceSwitcher.h"
#include "TAV/model/Identifiers.h"

namespace tav {

QString BuiltInActionExecutor::Failure::description(const platform::DesktopVocabulary& words) const
{
    switch (kind) {
    case Kind::syntheticKeyboard:
        // Qualified because this member function hides the free function of the same name.
        return tav::description(keyboardFailure);
    case Kind::unsupportedAction:
        return QStringLiteral("This action is not available.");
    case Kind::finderOpenFailed:
        return QStringLiteral("TAV could not open ") + words.theFileManager + u'.';
    case Kind::pointerTargetFailed:
        return QStringLiteral("TAV could not target ") + words.fileManagerItem
            + QStringLiteral(" beneath the pointer.");
    case Kind::inputSourceAndFallbackFailed:
        return QStringLiteral("TAV could not switch the input language.");
    }
    return {};
}

// Shared with the work the executor starts, which holds it weakly.
struct BuiltInActionExecutor::Core {
    Services services;

    // Static and given the shared pointer, so queued blocks can take weak references to Core and
    // the pointer callback can call it without touching the executor object.
    static void execute(const std::shared_ptr<Core>& core, const ShortcutAction& action,
        ShortcutModifiers releasedModifiers, const Completion& completion)
    {
        using Kind = ShortcutAction::Kind;
        // The emitter reports a failure or nothing, so a present value becomes a Failure and an
        // absent one the empty Result that means success.
        const auto keyboardResult = [completion](SyntheticKeyboardEmissionResult result) {
            completion(result ? Result(Failure::syntheticKeyboard(*result)) : Result());
        };
        switch (action.kind) {
        case Kind::keyboard:
            // Checked before the key code is dereferenced below; the failure is reported inline
            // and the emitter is not called.
            if (!action.keyCode) {
                completion(Failure::syntheticKeyboard(SyntheticKeyboardEmissionFailure::invalidRequest));
                return;
            }
            // With no released modifiers the plain request is enough; otherwise they travel with
            // the request. The modifiers-only case and the input source fallback choose in the
            // same way.
            core->services.emitter->emitRequest(releasedModifiers.isEmpty()
                    ? SyntheticKeyboardEmissionRequest::key(*action.keyCode, action.modifiers)
                    : SyntheticKeyboardEmissionRequest::keyAfterModifierRelease(
                        *action.keyCode, action.modifiers, releasedModifiers),
                keyboardResult);
            return;
        case Kind::modifiersOnly:
            core->services.emitter->emitRequest(releasedModifiers.isEmpty()
                    ? SyntheticKeyboardEmissionRequest::modifiersOnly(action.modifiers)
                    : SyntheticKeyboardEmissionRequest::modifiersOnlyAfterModifierRelease(
                        action.modifiers, releasedModifiers),
                keyboardResult);
            return;
        case Kind::switchInputLanguage:
            // Selecting an input source is allowed on the main thread only, hence the hop to the
            // main queue. The weak reference keeps a waiting block from extending Core's life.
            core->services.scheduleInputSourceAction(
                [weak = std::weak_ptr<Core>(core), releasedModifiers, completion] {
                    const auto self = weak.lock();
                    if (!self)
                        return;
                    if (self->services.selectNextInputSource()) {
                        completion(std::nullopt);
                        return;
                    }
                    // Control+Space (Super+Space on Linux) is the desktop's own shortcut for the next input source.
                    const auto fallback = releasedModifiers.isEmpty()
                        ? SyntheticKeyboardEmissionRequest::key(
                            platform::KeyCodes::space, ShortcutModifiers::control)
                        : SyntheticKeyboardEmissionRequest::keyAfterModifierRelease(
                            platform::KeyCodes::space, ShortcutModifiers::control, releasedModifiers);
                    self->services.emitter->emitRequest(
                        fallback, [completion](SyntheticKeyboardEmissionResult result) {
                            // The emitter's specific reason is dropped here: by now both the
                            // direct switch and the shortcut have failed, and the user gets one
                            // message for the pair.
                            completion(result ? Result(Failure::inputSourceAndFallbackFailed()) : Result());
                        });
                });
            return;
        case Kind::openFinder:
            // Goes through the serial system-actions queue first, so it waits behind a click
            // already being made there. The platform-backed openFinder service then moves on to
            // the main queue.
            core->services.scheduleSystemAction([weak = std::weak_ptr<Core>(core), completion] {
                const auto self = weak.lock();
                if (!self)
                    return;
                self->services.openFinder([completion](bool opened) {
                    completion(opened ? Result() : Result(Failure::finderOpenFailed()));
                });
            });
            return;
        // Named one by one instead of under a default, so that a compiler warning can point out a
        // newly added kind. They all fall through to the inline unsupportedAction completion
        // below.
        case Kind::hyperOutput:
        case Kind::terminal:
        case Kind::increaseVolume:
        case Kind::decreaseVolume:
        case Kind::horizontalScrollLeft:
        case Kind::horizontalScrollRight:
        case Kind::unsupported:
            break;
        }
        completion(Failure::unsupportedAction());
    }
};

namespace {

// An absent or terminated application is never a match. The identifier is compared in its
// bundleIdentifierKey() form, so the constant must already be in that form.
bool isFinder(const std::optional<platform::RunningApplication>& application)
{
    return application && !application->isTerminated
        && bundleIdentifierKey(application->bundleIdentifier)
        == QLatin1String(BuiltInActionExecutor::finderBundleIdentifier);
}

} // namespace

BuiltInActionExecutor::BuiltInActionExecutor(
    std::shared_ptr<SyntheticKeyboardEmitting> emitter, const platform::Platform& platform, qint64 marker)
{
    // The services below capture these by reference, so they must outlive the executor and
    // whatever it has queued.
    auto& scheduler = platform.scheduler;
    auto& workspace = platform.workspace;
    auto& posting = platform.eventPosting;
    auto& inputSources = platform.inputSources;
    // One queue serves both the click and the system actions, which keeps their blocks from
    // running at the same time. The lambdas share its ownership, so it lives as long as the
    // services.
    const auto systemQueue = makeBuiltInSystemActionQueue(scheduler);
    const auto mainQueue = scheduler.mainQueue();
    Services services;
    services.emitter = std::move(emitter);
    services.selectNextInputSource
        = [&scheduler, &inputSources] { return selectNextKeyboardInputSource(scheduler, inputSources); };
    services.openFinder = [&scheduler, &workspace](BoolCompletion completion) {
        openFinderOnMainQueue(scheduler, workspace, completion);
    };
    services.targetPointer
        = [&posting, &workspace, systemQueue, marker](QPointF location, BoolCompletion completion) {
              defaultTargetPointer(posting, workspace, systemQueue, marker, location, std::move(completion));
          };
    services.scheduleSystemAction
        = [systemQueue](platform::Task task) { systemQueue->async(std::move(task)); };
    services.scheduleInputSourceAction
        = [mainQueue](platform::Task task) { mainQueue->async(std::move(task)); };
    m_core = std::make_shared<Core>(Core{std::move(services)});
}

BuiltInActionExecutor::BuiltInActionExecutor(Services services)
    : m_core(std::make_shared<Core>(Core{std::move(services)}))
{
}

BuiltInActionExecutor::~BuiltInActionExecutor() = default;

void BuiltInActionExecutor::execute(
    const ShortcutAction& action, ShortcutModifiers releasedModifiers, Completion completion)
{
    Core::execute(m_core, action, releasedModifiers, completion);
}

void BuiltInActionExecutor::targetPointer(QPointF location, BoolCompletion completion)
{
    m_core->services.targetPointer(location, std::move(completion));
}

void BuiltInActionExecutor::executeTargetingPointer(const ShortcutAction& action,
    ShortcutModifiers releasedModifiers, QPointF location, Completion completion)
{
    // The action is copied into the callback because the click finishes later, when the caller's
    // reference may no longer be valid.
    targetPointer(
        location, [weak = std::weak_ptr<Core>(m_core), action, releasedModifiers, completion](bool clicked) {
            const auto core = weak.lock();
            if (clicked && core)
                Core::execute(core, action, releasedModifiers, completion);
            else
                completion(Failure::pointerTargetFailed());
        });
}

std::shared_ptr<platform::Queue> BuiltInActionExecutor::makeBuiltInSystemActionQueue(
    platform::Scheduler& scheduler)
{
    return scheduler.makeSerialQueue(
        QString::fromLatin1(reverseDnsPrefix) + QStringLiteral(".TAV.built-in-system-actions"));
}

void BuiltInActionExecutor::defaultTargetPointer(platform::EventPosting& posting,
    platform::Workspace& workspace, const std::shared_ptr<platform::Queue>& queue, qint64 marker,
    QPointF location, BoolCompletion completion)
{
    // The queue is held weakly, since a block waiting in it should not keep it alive. The posting
    // and workspace references must still be valid when the block runs.
    queue->async([&posting, &workspace, weakQueue = std::weak_ptr<platform::Queue>(queue), marker, location,
                     completion = std::move(completion)] {
        const auto source = posting.makeEventSource(platform::EventSourceState::combinedSession);
        if (!source) {
            completion(false);
            return;
        }
        // Both events are made before either is posted, so failing to create the release can't
        // leave the button pressed.
        auto down = posting.makeMouseEvent(*source, platform::InputEventType::leftMouseDown, location, 0);
        auto up = posting.makeMouseEvent(*source, platform::InputEventType::leftMouseUp, location, 0);
        if (!down || !up) {
            completion(false);
            return;
        }
        // Zero flags keep modifiers still held from the shortcut from turning this into a modified
        // click, and a click state of 1 makes it a single click. The marker tags both events as
        // coming from this executor.
        for (auto* event : {&*down, &*up}) {
            event->flags = 0;
            event->clickState = 1;
            event->userData = marker;
        }
        // The click is meant for a Finder item; if another application came to the front since the
        // shortcut fired, it would land there instead.
        if (!isFinder(workspace.frontmostApplication()) || !posting.post(*down)) {
            completion(false);
            return;
        }
        if (!posting.post(*up)) {
            completion(false);
            return;
        }
        // Success is reported 0.04 seconds after the release is posted, so a keyboard action that
        // follows finds the click already handled. Scheduling the delay, rather than sleeping,
        // leaves the queue free meanwhile.
        if (const auto queue = weakQueue.lock())
            queue->asyncAfter(pointerSettleDelay, [completion] { completion(true); });
    });
}

void BuiltInActionExecutor::openFinderOnMainQueue(
    platform::Scheduler& scheduler, platform::Workspace& workspace, BoolCompletion completion)
{
    scheduler.mainQueue()->async(
        [&workspace, completion = std::move(completion)] { openFinder(workspace, completion); });
}

void BuiltInActionExecutor::openFinder(platform::Workspace& workspace, BoolCompletion completion)
{
    const auto location = workspace.applicationLocation(QString::fromLatin1(finderBundleIdentifier));
    // Without a location nothing is opened and false is reported at once, which execute() turns
    // into finderOpenFailed. Otherwise the completion is handed to the workspace, which reports
    // the result of the launch.
    if (!location) {
        completion(false);
        return;
    }
    workspace.openApplication(*location, platform::OpenConfiguration{true, false}, std::move(completion));
}

} // namespace tav
