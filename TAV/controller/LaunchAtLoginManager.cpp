/*
 * Mirrors the login-item service's status in properties and changes the registration on request.
 * Both directions of setEnabled end by reading the status back through refresh, so the properties
 * show what the service reports and not what was asked for. refresh also clears the error text for
 * the statuses it knows, which is why failure messages are set after it. The static functions work
 * without an instance and decide from the arguments how the process was started.
 */
#include "TAV/controller/LaunchAtLoginManager.h"

namespace tav {

using platform::LoginItemStatus;

LaunchAtLoginManager::LaunchAtLoginManager(
    platform::LoginItemService& service, const platform::DesktopVocabulary& words, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_words(words)
{
    refresh();
}

QString LaunchAtLoginManager::registrationFailedMessage(const platform::DesktopVocabulary& words)
{
    return words.system + QStringLiteral(" could not register this copy of TAV. Install or run TAV from ")
        + words.applications + QStringLiteral(", then try again.");
}

QString LaunchAtLoginManager::unknownStatusMessage(const platform::DesktopVocabulary& words)
{
    return words.system + QStringLiteral(" returned an unknown ") + words.loginItems
        + QStringLiteral(" status.");
}

void LaunchAtLoginManager::openLoginItemSettings()
{
    m_service.openLoginItemSettings();
}

void LaunchAtLoginManager::refresh()
{
    using State = LaunchAtLoginPresentationState;
    switch (m_service.status()) {
    case LoginItemStatus::notRegistered:
        setState(false, false, State::notRegistered);
        break;
    case LoginItemStatus::enabled:
        setState(true, false, State::enabled);
        break;
    case LoginItemStatus::requiresApproval:
        // Waiting for approval counts as enabled, so the toggle stays on while the user still has
        // to confirm.
        setState(true, true, State::requiresApproval);
        break;
    case LoginItemStatus::notFound:
        setState(false, false, State::notFound);
        break;
    // A value outside the four known ones is presented as notFound, and the early return keeps its
    // message from being cleared below.
    default:
        setState(false, false, State::notFound);
        setErrorMessage(unknownStatusMessage(m_words));
        return;
    }
    setErrorMessage(std::nullopt);
}

void LaunchAtLoginManager::setEnabled(bool on)
{
    setErrorMessage(std::nullopt);
    const LoginItemStatus status = m_service.status();
    // A registration that awaits approval already exists, so it is not registered again when
    // switched on and is unregistered when switched off.
    const bool registered = status == LoginItemStatus::enabled || status == LoginItemStatus::requiresApproval;
    if (on) {
        if (!registered && !m_service.registerLoginItem()) {
            // The order matters: refresh clears the message for a known status, so the failure
            // text has to be set last.
            refresh();
            m_service.openLoginItemSettings();
            setErrorMessage(registrationFailedMessage(m_words));
            return;
        }
        refresh();
        // Registering can succeed and still leave the item unusable until the user acts, so the
        // settings are opened for these two states.
        if (m_presentationState == LaunchAtLoginPresentationState::requiresApproval
            || m_presentationState == LaunchAtLoginPresentationState::notFound)
            m_service.openLoginItemSettings();
        return;
    }
    if (registered && !m_service.unregisterLoginItem()) {
        refresh();
        setErrorMessage(QString::fromUtf8(unregistrationFailedMessage));
        return;
    }
    refresh();
}

bool LaunchAtLoginManager::wasLaunchedAsLoginItem(
    const std::optional<LaunchEvent>& event, std::optional<bool> isDefaultLaunch, bool loginItemEnabled)
{
    // Either parameter saying "login item" settles it; any other open request, or none, falls
    // back to the registration and a launch known not to be the default one.
    if (event && event->eventClass == coreEventClass && event->eventID == openApplicationEventID
        && (event->hasLaunchedAsLoginItemParameter || event->propertyData == launchedAsLoginItem))
        return true;
    // With the item enabled, a value of false gives true, while true or an absent value gives
    // false.
    return loginItemEnabled && isDefaultLaunch.has_value() && !*isDefaultLaunch;
}

std::optional<LaunchEvent> LaunchAtLoginManager::launchEventFromArguments(const QStringList& arguments)
{
    if (arguments.size() < 2 || arguments.at(1) != QLatin1String(platform::loginItemLaunchArgument))
        return std::nullopt;
    return LaunchEvent{coreEventClass, openApplicationEventID, true, std::nullopt};
}

void LaunchAtLoginManager::setState(
    bool isEnabled, bool requiresApproval, LaunchAtLoginPresentationState state)
{
    // Each field is stored before its own signal, but a slot on isEnabledChanged still sees the
    // old requiresApproval and presentationState.
    if (m_isEnabled != isEnabled) {
        m_isEnabled = isEnabled;
        emit isEnabledChanged(isEnabled);
    }
    if (m_requiresApproval != requiresApproval) {
        m_requiresApproval = requiresApproval;
        emit requiresApprovalChanged(requiresApproval);
    }
    if (m_presentationState != state) {
        m_presentationState = state;
        emit presentationStateChanged(state);
    }
}

void LaunchAtLoginManager::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

} // namespace tav
