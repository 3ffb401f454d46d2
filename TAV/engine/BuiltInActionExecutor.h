#pragma once
// Carries out the actions that are neither volume nor scrolling: keyboard and
// modifier-only output (through the synthetic keyboard emitter), the next
// input language, opening Finder, and the left click that targets the Finder
// item under the pointer. Each action ends in exactly one completion.

#include "TAV/engine/SyntheticKeyboardEvents.h"
#include "TAV/model/ShortcutBinding.h"

#include "platform/Platform.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tav {

class BuiltInActionExecutor {
public:
    struct Failure {
        enum class Kind {
            syntheticKeyboard,
            unsupportedAction,
            finderOpenFailed,
            pointerTargetFailed,
            inputSourceAndFallbackFailed,
        };

        Kind kind = Kind::unsupportedAction;
        /// For `syntheticKeyboard`: what the emitter reported.
        SyntheticKeyboardEmissionFailure keyboardFailure = SyntheticKeyboardEmissionFailure::invalidRequest;

        static Failure syntheticKeyboard(SyntheticKeyboardEmissionFailure failure)
        {
            return {Kind::syntheticKeyboard, failure};
        }
        static Failure unsupportedAction() { return {Kind::unsupportedAction}; }
        static Failure finderOpenFailed() { return {Kind::finderOpenFailed}; }
        static Failure pointerTargetFailed() { return {Kind::pointerTargetFailed}; }
        static Failure inputSourceAndFallbackFailed() { return {Kind::inputSourceAndFallbackFailed}; }

        /// The user-facing sentence.
        QString description(const platform::DesktopVocabulary& words) const;

        bool operator==(const Failure& other) const
        {
            return kind == other.kind
                && (kind != Kind::syntheticKeyboard || keyboardFailure == other.keyboardFailure);
        }
    };

    /// Absent: the action was performed.
    using Result = std::optional<Failure>;
    using Completion = std::function<void(Result result)>;
    using BoolCompletion = std::function<void(bool succeeded)>;

    /// The services an executor works through; tests may replace any of them.
    struct Services {
        std::shared_ptr<SyntheticKeyboardEmitting> emitter;
        /// Main thread only.
        std::function<bool()> selectNextInputSource;
        std::function<void(BoolCompletion completion)> openFinder;
        std::function<void(QPointF location, BoolCompletion completion)> targetPointer;
        /// Runs a block on the built-in system-actions queue.
        std::function<void(platform::Task task)> scheduleSystemAction;
        /// Runs a block on the main queue.
        std::function<void(platform::Task task)> scheduleInputSourceAction;
    };

    /// The engine's executor: the given emitter, the platform's input sources, Finder through the
    /// workspace, the click through the platform's posting, and a built-in system-actions queue of its
    /// own (the application makes one executor).
    BuiltInActionExecutor(std::shared_ptr<SyntheticKeyboardEmitting> emitter,
        const platform::Platform& platform, qint64 marker = syntheticEventMarker);
    explicit BuiltInActionExecutor(Services services);
    ~BuiltInActionExecutor();
    BuiltInActionExecutor(const BuiltInActionExecutor&) = delete;
    BuiltInActionExecutor& operator=(const BuiltInActionExecutor&) = delete;

    /// Starts the action; the completion runs on whatever queue finished the work, never inline
    /// except for the failures found before anything starts (no key code, a kind not handled here).
    void execute(const ShortcutAction& action, ShortcutModifiers releasedModifiers, Completion completion);
    /// Clicks the left button at `location` (global coordinates) while Finder is frontmost; the
    /// completion (on the built-in queue) says whether the click was posted and has settled.
    void targetPointer(QPointF location, BoolCompletion completion);
    /// The Finder pointer path: targetPointer(), then on success execute(); otherwise (also when the
    /// executor is gone by then) the completion gets `pointerTargetFailed`.
    void executeTargetingPointer(const ShortcutAction& action, ShortcutModifiers releasedModifiers,
        QPointF location, Completion completion);

    static constexpr const char* finderBundleIdentifier = platform::fileManagerBundleIdentifier;
    /// Seconds the click is given to reach Finder before the keyboard action follows.
    static constexpr double pointerSettleDelay = 0.04;

    /// A serial queue labelled for the built-in system actions.
    static std::shared_ptr<platform::Queue> makeBuiltInSystemActionQueue(platform::Scheduler& scheduler);
    /// The click of targetPointer(): made on `queue` from a combined-session source, posted only if
    /// Finder is still frontmost, then `pointerSettleDelay` later the completion on `queue`.
    static void defaultTargetPointer(platform::EventPosting& posting, platform::Workspace& workspace,
        const std::shared_ptr<platform::Queue>& queue, qint64 marker, QPointF location,
        BoolCompletion completion);
    /// openFinder() on the main queue.
    static void openFinderOnMainQueue(
        platform::Scheduler& scheduler, platform::Workspace& workspace, BoolCompletion completion);
    /// Main queue: locates Finder and opens it (activating, not added to recent items); the
    /// completion runs on the main queue.
    static void openFinder(platform::Workspace& workspace, BoolCompletion completion);

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

} // namespace tav
