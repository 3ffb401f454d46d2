/*
 * Turns executor failures into sentences for the user, keeps the given services in a shared core
 * and names the serial queue for system actions. Keyboard failures are worded by the free
 * description() function for emission failures, so that wording lives in one place.
 */
#include "TAV/BuiltInActionExecutor.h"

namespace tav {

QString BuiltInActionExecutor::Failure::description() const
{
    switch (kind) {
    case Kind::syntheticKeyboard:
        // The tav:: prefix is needed: inside this class the plain name finds the member function,
        // which takes no argument.
        return tav::description(keyboardFailure);
    case Kind::unsupportedAction:
        return QStringLiteral("This action is not available.");
    case Kind::finderOpenFailed:
        return QStringLiteral("TAV could not open Finder.");
    case Kind::pointerTargetFailed:
        return QStringLiteral("TAV could not target the Finder item beneath the pointer.");
    case Kind::inputSourceAndFallbackFailed:
        return QStringLiteral("TAV could not switch the input language.");
    }
    // Without a default case, a compiler with switch warnings can point out a kind that has no
    // sentence yet; a value outside the enum ends here as a null text.
    return {};
}

struct BuiltInActionExecutor::Core {
    Services services;
};

BuiltInActionExecutor::BuiltInActionExecutor(
    std::shared_ptr<SyntheticKeyboardEmitting> emitter, const platform::Platform&, qint64)
    : m_core(std::make_shared<Core>())
{
    m_core->services.emitter = std::move(emitter);
}

BuiltInActionExecutor::BuiltInActionExecutor(Services services)
    : m_core(std::make_shared<Core>(Core{std::move(services)}))
{
}

BuiltInActionExecutor::~BuiltInActionExecutor() = default;

void BuiltInActionExecutor::execute(const ShortcutAction&, ShortcutModifiers, Completion)
{
}

void BuiltInActionExecutor::targetPointer(QPointF, BoolCompletion)
{
}

void BuiltInActionExecutor::executeTargetingPointer(
    const ShortcutAction&, ShortcutModifiers, QPointF, Completion)
{
}

std::shared_ptr<platform::Queue> BuiltInActionExecutor::makeBuiltInSystemActionQueue(
    platform::Scheduler& scheduler)
{
    // Serial, so blocks run one after another in the order they were queued.
    return scheduler.makeSerialQueue(
        QString::fromLatin1(reverseDnsPrefix) + QStringLiteral(".TAV.built-in-system-actions"));
}

void BuiltInActionExecutor::defaultTargetPointer(platform::EventPosting&, platform::Workspace&,
    const std::shared_ptr<platform::Queue>&, qint64, QPointF, BoolCompletion)
{
}

void BuiltInActionExecutor::openFinderOnMainQueue(platform::Scheduler&, platform::Workspace&, BoolCompletion)
{
}

void BuiltInActionExecutor::openFinder(platform::Workspace&, BoolCompletion)
{
}

} // namespace tav
