/*
 * Runs LaunchAtLoginManager against a simulated login item service to check how it mirrors the
 * service's status, when it registers, unregisters or opens the settings, and which signals it
 * sends. The manager reads the status on construction, so the tests prepare the service first;
 * later changes reach it through refresh or setEnabled. The last two tests cover the static
 * functions that tell a start as a login item from an ordinary one, using a launch event, the kind
 * of launch, the item's state and the command line.
 */
#include "TAV/controller/LaunchAtLoginManager.h"
#include "platform/sim/SimLoginItemService.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tav;
using platform::LoginItemStatus;
using State = LaunchAtLoginPresentationState;

namespace {

// A value the manager does not recognise, cast in to reach its fallback: the state notFound
// together with an error text.
const LoginItemStatus unknownStatus = static_cast<LoginItemStatus>(7);

// A null pointer in a table row means that no error is expected, which is not the same as an error
// with an empty text.
std::optional<QString> text(const char* message)
{
    return message ? std::optional<QString>(QString::fromUtf8(message)) : std::nullopt;
}

} // namespace

TEST(LaunchAtLoginManager, RefreshMirrorsEachStatus)
{
    struct Case {
        LoginItemStatus status;
        bool isEnabled;
        bool requiresApproval;
        State state;
        const char* error;
    };
    // An item waiting for approval reads as enabled too, so isEnabled alone does not tell these
    // two states apart.
    const Case cases[] = {
        {LoginItemStatus::notRegistered, false, false, State::notRegistered, nullptr},
        {LoginItemStatus::enabled, true, false, State::enabled, nullptr},
        {LoginItemStatus::requiresApproval, true, true, State::requiresApproval, nullptr},
        {LoginItemStatus::notFound, false, false, State::notFound, nullptr},
        {unknownStatus, false, false, State::notFound, "macOS returned an unknown Login Items status."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        platform::SimLoginItemService service;
        service.setStatus(c.status);
        LaunchAtLoginManager manager(service, platform::DesktopVocabulary::macOS());
        EXPECT_EQ(manager.isEnabled(), c.isEnabled);
        EXPECT_EQ(manager.requiresApproval(), c.requiresApproval);
        EXPECT_EQ(manager.presentationState(), c.state);
        EXPECT_EQ(manager.errorMessage(), text(c.error));

        // A later reading replaces the earlier one, error included.
        service.setStatus(LoginItemStatus::enabled);
        manager.refresh();
        EXPECT_EQ(manager.presentationState(), State::enabled);
        EXPECT_EQ(manager.errorMessage(), std::nullopt);
    }
}

TEST(LaunchAtLoginManager, SetEnabledCallsTheServiceOnlyWhenNeeded)
{
    const char* registrationFailed
        = "macOS could not register this copy of TAV. Install or run TAV from Applications, then try again.";
    const char* unregistrationFailed = "TAV could not disable Open at Login.";
    // A starting status, the request made and the calls and state expected from it. The
    // afterRegistration status applies only when a registration succeeds. Rows where the service
    // refuses end on the initial status, with the unknown one shown as notFound.
    struct Case {
        const char* name;
        LoginItemStatus initial;
        bool on;
        LoginItemStatus afterRegistration;
        bool registrationFails;
        bool unregistrationFails;
        int registers;
        int unregisters;
        int settingsOpened;
        State state;
        const char* error;
    };
    const auto on = true, off = false;
    const auto E = LoginItemStatus::enabled, A = LoginItemStatus::requiresApproval,
               N = LoginItemStatus::notRegistered, F = LoginItemStatus::notFound;
    // Turning on registers unless the item is already enabled or waiting for approval, and opens
    // the settings whenever it is still not fully enabled afterwards. From notRegistered to
    // requiresApproval, for example, takes one registration and one opening. Turning off
    // unregisters only an enabled or waiting item and does not open the settings, even when the
    // service refuses.
    const Case cases[] = {
        {"register", N, on, E, false, false, 1, 0, 0, State::enabled, nullptr},
        {"register, approval asked", N, on, A, false, false, 1, 0, 1, State::requiresApproval, nullptr},
        {"register, then not found", N, on, F, false, false, 1, 0, 1, State::notFound, nullptr},
        {"register refused", N, on, E, true, false, 1, 0, 1, State::notRegistered, registrationFailed},
        {"not found registers again", F, on, E, false, false, 1, 0, 0, State::enabled, nullptr},
        {"unknown status registers", unknownStatus, on, E, false, false, 1, 0, 0, State::enabled, nullptr},
        {"unknown status, register refused", unknownStatus, on, E, true, false, 1, 0, 1, State::notFound,
            registrationFailed},
        {"already enabled", E, on, E, false, false, 0, 0, 0, State::enabled, nullptr},
        {"already waiting for approval", A, on, E, false, false, 0, 0, 1, State::requiresApproval, nullptr},
        {"unregister", E, off, E, false, false, 0, 1, 0, State::notRegistered, nullptr},
        {"unregister while waiting for approval", A, off, E, false, false, 0, 1, 0, State::notRegistered,
            nullptr},
        {"unregister refused", E, off, E, false, true, 0, 1, 0, State::enabled, unregistrationFailed},
        {"not registered, turned off", N, off, E, false, false, 0, 0, 0, State::notRegistered, nullptr},
        {"not found, turned off", F, off, E, false, false, 0, 0, 0, State::notFound, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SimLoginItemService service;
        service.setStatus(c.initial);
        service.setStatusAfterRegistration(c.afterRegistration);
        service.setRegistrationFails(c.registrationFails);
        service.setUnregistrationFails(c.unregistrationFails);
        LaunchAtLoginManager manager(service, platform::DesktopVocabulary::macOS());
        manager.setEnabled(c.on);
        EXPECT_EQ(service.registerCalls(), c.registers);
        EXPECT_EQ(service.unregisterCalls(), c.unregisters);
        EXPECT_EQ(service.openSettingsCalls(), c.settingsOpened);
        EXPECT_EQ(manager.presentationState(), c.state);
        // Both flags follow from the state, so the table has no columns for them.
        EXPECT_EQ(manager.isEnabled(), c.state == State::enabled || c.state == State::requiresApproval);
        EXPECT_EQ(manager.requiresApproval(), c.state == State::requiresApproval);
        EXPECT_EQ(manager.errorMessage(), text(c.error));
    }
}

TEST(LaunchAtLoginManager, SignalsOnlyWhatChangedAndClearsTheErrorOnTheNextChange)
{
    platform::SimLoginItemService service;
    LaunchAtLoginManager manager(service, platform::DesktopVocabulary::macOS());
    // The spies are attached after construction, so the first reading of the status is not
    // counted.
    QSignalSpy enabled(&manager, &LaunchAtLoginManager::isEnabledChanged);
    QSignalSpy approval(&manager, &LaunchAtLoginManager::requiresApprovalChanged);
    QSignalSpy state(&manager, &LaunchAtLoginManager::presentationStateChanged);
    QSignalSpy error(&manager, &LaunchAtLoginManager::errorMessageChanged);

    // The service still reports what the manager read on construction, so no property changes and
    // no signal is due.
    manager.refresh();
    EXPECT_EQ(enabled.count() + approval.count() + state.count() + error.count(), 0);

    service.setRegistrationFails(true);
    manager.setEnabled(true);
    // A refused registration changes the error alone; the item is as it was, so the other
    // properties stay silent.
    EXPECT_EQ(enabled.count(), 0);
    EXPECT_EQ(state.count(), 0);
    ASSERT_EQ(error.count(), 1);
    EXPECT_TRUE(manager.errorMessage().has_value());

    service.setRegistrationFails(false);
    service.setStatusAfterRegistration(LoginItemStatus::requiresApproval);
    manager.setEnabled(true);
    EXPECT_EQ(manager.errorMessage(), std::nullopt);
    // One signal for the error appearing and one for it being cleared by the next attempt.
    EXPECT_EQ(error.count(), 2);
    // Waiting for approval counts as enabled, so this one change moves isEnabled, requiresApproval
    // and the state together, with one signal each.
    ASSERT_EQ(enabled.count(), 1);
    EXPECT_TRUE(enabled.at(0).at(0).toBool());
    EXPECT_EQ(approval.count(), 1);
    ASSERT_EQ(state.count(), 1);
    EXPECT_EQ(state.at(0).at(0).value<State>(), State::requiresApproval);
}

TEST(LaunchAtLoginManager, TellsLoginItemLaunches)
{
    using M = LaunchAtLoginManager;
    // An empty value means the kind of launch is unknown, which must not be taken for false: a
    // plain open with the item enabled gives false for unknown but true for otherLaunch.
    const std::optional<bool> unknown, defaultLaunch = true, otherLaunch = false;
    const LaunchEvent plainOpen{M::coreEventClass, M::openApplicationEventID, false, std::nullopt};
    const LaunchEvent loginParameter{M::coreEventClass, M::openApplicationEventID, true, std::nullopt};
    const LaunchEvent propertyLogin{
        M::coreEventClass, M::openApplicationEventID, false, M::launchedAsLoginItem};
    const LaunchEvent propertyOther{
        M::coreEventClass, M::openApplicationEventID, false, fourCharCode("abcd")};
    // Carries both login marks, but under another event id, so neither may count. With the kind of
    // launch unknown, nothing else speaks for a login start.
    const LaunchEvent otherEvent{M::coreEventClass, fourCharCode("odoc"), true, M::launchedAsLoginItem};
    struct Case {
        const char* name;
        std::optional<LaunchEvent> event;
        std::optional<bool> isDefaultLaunch;
        bool loginItemEnabled;
        bool expected;
    };
    // A login mark on the open event settles the answer by itself, even when the item is disabled.
    // Without a mark the answer is true only if the item is enabled and the launch is known not to
    // be a default one. So propertyOther with otherLaunch gives false while the item is disabled
    // and true once it is enabled.
    const Case cases[] = {
        {"login parameter, item no longer enabled", loginParameter, unknown, false, true},
        {"property says login item", propertyLogin, defaultLaunch, false, true},
        {"other property, not enabled", propertyOther, otherLaunch, false, false},
        {"other property, enabled, not default", propertyOther, otherLaunch, true, true},
        {"other property, enabled, default", propertyOther, defaultLaunch, true, false},
        {"plain open, enabled, default", plainOpen, defaultLaunch, true, false},
        {"plain open, enabled, not default", plainOpen, otherLaunch, true, true},
        {"plain open, enabled, unknown", plainOpen, unknown, true, false},
        {"no event, enabled, unknown", std::nullopt, unknown, true, false},
        {"no event, enabled, not default", std::nullopt, otherLaunch, true, true},
        {"no event, not enabled, not default", std::nullopt, otherLaunch, false, false},
        {"another event's parameters count for nothing", otherEvent, unknown, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(M::wasLaunchedAsLoginItem(c.event, c.isDefaultLaunch, c.loginItemEnabled), c.expected);
    }
}

TEST(LaunchAtLoginManager, LoginItemArgumentStandsForALoginItemLaunch)
{
    using M = LaunchAtLoginManager;
    const auto event
        = M::launchEventFromArguments({QStringLiteral("/usr/bin/tav"), QStringLiteral("--login-item")});
    ASSERT_TRUE(event.has_value());
    // With the launch kind unknown and the item disabled, only a login mark can give true, so the
    // argument must have produced one.
    EXPECT_TRUE(M::wasLaunchedAsLoginItem(event, std::nullopt, false));

    EXPECT_EQ(M::launchEventFromArguments({QStringLiteral("/usr/bin/tav")}), std::nullopt);
    // The argument has to match as a whole; a longer one with the same beginning does not count.
    EXPECT_EQ(M::launchEventFromArguments({QStringLiteral("/usr/bin/tav"), QStringLiteral("--login-items")}),
        std::nullopt);
    // The first entry is the program's own path and is not searched, so the flag has no effect in
    // that place.
    EXPECT_EQ(M::launchEventFromArguments({QStringLiteral("--login-item")}), std::nullopt);
}
