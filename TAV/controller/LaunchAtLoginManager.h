#pragma once
// Open at Login: reads and changes this application's login-item registration for
// the main window's card, and tells a login-item launch from one the user started.

#include "platform/DesktopVocabulary.h"
#include "platform/LoginItemService.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tav {

/// What the Open at Login card presents.
enum class LaunchAtLoginPresentationState {
    enabled,
    requiresApproval,
    notRegistered,
    notFound,
};

/// The request that opened the process, as the system describes it.
struct LaunchEvent {
    quint32 eventClass = 0;
    quint32 eventID = 0;
    /// The launched-as-login-item parameter is present.
    bool hasLaunchedAsLoginItemParameter = false;
    /// The property-data parameter is present, with its enumeration code (0 when it holds none).
    std::optional<quint32> propertyData;

    bool operator==(const LaunchEvent&) const = default;
};

/// A four-character code, as launch events name their classes, ids and parameters.
constexpr quint32 fourCharCode(const char (&code)[5])
{
    return quint32(quint8(code[0])) << 24 | quint32(quint8(code[1])) << 16 | quint32(quint8(code[2])) << 8
        | quint32(quint8(code[3]));
}

class LaunchAtLoginManager : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 coreEventClass = fourCharCode("aevt");
    static constexpr quint32 openApplicationEventID = fourCharCode("oapp");
    static constexpr quint32 launchedAsLoginItem = fourCharCode("lgit");

    static QString registrationFailedMessage(const platform::DesktopVocabulary& words);
    static constexpr const char* unregistrationFailedMessage = "TAV could not disable Open at Login.";
    static QString unknownStatusMessage(const platform::DesktopVocabulary& words);

    /// Reads the registration at once. `service` must outlive the manager; its failures are told
    /// in `words`.
    LaunchAtLoginManager(platform::LoginItemService& service, const platform::DesktopVocabulary& words,
        QObject* parent = nullptr);

    /// Registered: enabled, or waiting for the user's approval.
    bool isEnabled() const { return m_isEnabled; }
    bool requiresApproval() const { return m_requiresApproval; }
    /// The last failure, shown by the card.
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    LaunchAtLoginPresentationState presentationState() const { return m_presentationState; }

    /// Re-reads the service's status.
    void refresh();
    /// The card's toggle.
    void setEnabled(bool on);
    /// Shows where login items are managed; changes nothing here.
    void openLoginItemSettings();

    /// Whether this launch is a login-item launch. `isDefaultLaunch` is absent while unknown;
    /// `loginItemEnabled` is whether the service reports the registration enabled.
    static bool wasLaunchedAsLoginItem(
        const std::optional<LaunchEvent>& event, std::optional<bool> isDefaultLaunch, bool loginItemEnabled);
    /// The launch event the program's arguments stand for: a login-item open request when the
    /// login-item launch argument follows the program name, otherwise none.
    static std::optional<LaunchEvent> launchEventFromArguments(const QStringList& arguments);

signals:
    void isEnabledChanged(bool isEnabled);
    void requiresApprovalChanged(bool requiresApproval);
    void errorMessageChanged();
    void presentationStateChanged(tav::LaunchAtLoginPresentationState state);

private:
    void setState(bool isEnabled, bool requiresApproval, LaunchAtLoginPresentationState state);
    void setErrorMessage(std::optional<QString> message);

    bool m_isEnabled = false;
    bool m_requiresApproval = false;
    std::optional<QString> m_errorMessage;
    LaunchAtLoginPresentationState m_presentationState = LaunchAtLoginPresentationState::notRegistered;
    platform::LoginItemService& m_service;
    const platform::DesktopVocabulary& m_words;
};

} // namespace tav
