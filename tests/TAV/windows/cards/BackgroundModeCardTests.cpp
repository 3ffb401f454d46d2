// The Open at Login card over the simulated login-item service: switch, status
// word, accessible value and notice in each state, what its buttons call, and
// the footer's two links.

#include "TAV/controller/LaunchAtLoginManager.h"
#include "TAV/controller/TAVController.h"
#include "TAV/windows/cards/BackgroundModeCard.h"
#include "TAV/windows/cards/FooterLinks.h"
#include "TAV/windows/look/LineLimitedLabel.h"
#include "TAV/windows/look/ToggleSwitch.h"
#include "platform/sim/SimLoginItemService.h"
#include "platform/sim/VirtualDesktop.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tav {
namespace {

using platform::LoginItemStatus;
using State = LaunchAtLoginPresentationState;

// Covers the login notice, the card and the footer at three depths. loginNotice is first called as
// a plain function over a table of inputs. The fixture then stacks a LaunchAtLoginManager on a
// simulated service and the card on that manager, so a click on the switch ends in the service's
// counters and comes back as switch, word, accessible value and notice. The service has to be
// arranged before card() is called, because the view is expected to show that state at once. The
// footer needs none of this and runs against a virtual desktop's workspace that records opened
// addresses.
TEST(BackgroundModeCardTables, TheNoticeByPrecedence)
{
    const platform::DesktopVocabulary& words = platform::DesktopVocabulary::macOS();
    // An arbitrary message: the error rows below expect this same string back as the notice's
    // text, whatever the state.
    const QString error = QStringLiteral("TAV could not disable Open at Login.");
    const QString openSettings = QStringLiteral("Open Login Items Settings");
    const struct {
        const char* label;
        std::optional<QString> error;
        bool approval;
        State state;
        LoginNotice notice;
    } cases[] = {
        {"nothing", std::nullopt, false, State::notRegistered, {}},
        {"enabled", std::nullopt, false, State::enabled, {}},
        {"approval", std::nullopt, true, State::requiresApproval,
            {LoginNotice::Kind::approval, {}, QStringLiteral("Approve TAV in Login Items")}},
        {"not found", std::nullopt, false, State::notFound,
            {LoginNotice::Kind::notFound,
                QStringLiteral("Turn on Open at Login to retry, or review TAV in macOS Login Items."), openSettings}},
        // The error wins over everything.
        {"error with approval", error, true, State::requiresApproval, {LoginNotice::Kind::error, error, openSettings}},
        {"error with not found", error, false, State::notFound, {LoginNotice::Kind::error, error, openSettings}},
    };
    // The label is streamed into the failure text, since the cases share one line. In the row
    // "error with approval" all three inputs ask for something, and the expected kind is error,
    // with the settings button in place of the approval one.
    for (const auto& c : cases)
        EXPECT_EQ(loginNotice(c.error, c.approval, c.state, words), c.notice) << c.label;

    // The Linux desktop's words name its own place.
    const LoginNotice linux = loginNotice(std::nullopt, false, State::notFound, platform::DesktopVocabulary::linuxDesktop());
    for (const QString& text : {linux.text, linux.buttonTitle})
        for (const char* foreign : {"macOS", "Login Items"})
            EXPECT_FALSE(text.contains(QLatin1String(foreign))) << qPrintable(text);
}

// Owns the whole stack, so a test can change the service underneath and look at the view on top.
class BackgroundModeCardTest : public testing::Test {
protected:
    // Builds a new manager and card over the fixture's service as it stands now. A case that needs
    // a special status or a failing call must set it on the service before this.
    BackgroundModeCard& card()
    {
        manager = std::make_unique<LaunchAtLoginManager>(service, platform::DesktopVocabulary::macOS());
        view = std::make_unique<BackgroundModeCard>(*manager, platform::DesktopVocabulary::macOS(), false);
        view->resize(360, 300);
        // The card has to be shown, or isVisible() on its notice button would be false in every
        // case.
        view->show();
        return *view;
    }
    // Reads what assistive technology would be told. Without an interface it returns a null
    // string, which matches none of the expected words, so the check fails instead of crashing.
    QString accessibleValue() const
    {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(view->toggle());
        return a ? a->text(QAccessible::Value) : QString();
    }

    // The declaration order matters: members are destroyed in reverse, so the view goes before the
    // manager it refers to, and the manager before the service.
    platform::SimLoginItemService service;
    std::unique_ptr<LaunchAtLoginManager> manager;
    std::unique_ptr<BackgroundModeCard> view;
};

TEST_F(BackgroundModeCardTest, EachStateShowsItsSwitchWordValueAndNotice)
{
    const struct {
        const char* label;
        // Runs on a fresh service before the card exists.
        std::function<void(platform::SimLoginItemService&)> arrange;
        /// Clicks the switch once after building the card.
        bool click;
        // The switch position expected after the click, if there is one, not the position it
        // starts from.
        bool on;
        const char* word;
        const char* value;
        LoginNotice::Kind notice;
        const char* noticeText;
        // The three counts are totals before the notice's button is pressed. They include the
        // settings opening on their own, as in "turned on, approval pending".
        int registers;
        int unregisters;
        int settingsOpened;
    } cases[] = {
        {"not registered", [](auto&) {}, false, false, "Disabled", "Disabled", LoginNotice::Kind::none, "", 0, 0, 0},
        {"enabled", [](auto& s) { s.setStatus(LoginItemStatus::enabled); }, false, true, "Enabled", "Enabled",
            LoginNotice::Kind::none, "", 0, 0, 0},
        {"turned on", [](auto&) {}, true, true, "Enabled", "Enabled", LoginNotice::Kind::none, "", 1, 0, 0},
        // The settings open by themselves when the item waits for approval.
        {"turned on, approval pending",
            [](auto& s) { s.setStatusAfterRegistration(LoginItemStatus::requiresApproval); }, true, true,
            "Approval needed", "Requires approval", LoginNotice::Kind::approval, "", 1, 0, 1},
        {"not found", [](auto& s) { s.setStatus(LoginItemStatus::notFound); }, false, false, "Setup needed",
            "Setup needed", LoginNotice::Kind::notFound,
            "Turn on Open at Login to retry, or review TAV in macOS Login Items.", 0, 0, 0},
        {"unknown status", [](auto& s) { s.setStatus(LoginItemStatus(9)); }, false, false, "Setup needed",
            "Setup needed", LoginNotice::Kind::error, "macOS returned an unknown Login Items status.", 0, 0, 0},
        // A refused registration springs back to off and is never shown as done.
        {"refused registration", [](auto& s) { s.setRegistrationFails(true); }, true, false, "Disabled", "Disabled",
            LoginNotice::Kind::error,
            "macOS could not register this copy of TAV. Install or run TAV from Applications, then try again.", 1, 0,
            1},
        {"refused unregistration",
            [](auto& s) {
                // The item must start enabled, so that the click on the switch turns it off and
                // reaches the failing call.
                s.setStatus(LoginItemStatus::enabled);
                s.setUnregistrationFails(true);
            },
            true, true, "Enabled", "Enabled", LoginNotice::Kind::error, "TAV could not disable Open at Login.", 0, 1,
            0},
        {"turned off while approval is pending",
            [](auto& s) { s.setStatus(LoginItemStatus::requiresApproval); }, true, false, "Disabled", "Disabled",
            LoginNotice::Kind::none, "", 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Assigning over the member clears the status, the failure flags and the call counts left
        // by the previous case.
        service = platform::SimLoginItemService();
        c.arrange(service);
        BackgroundModeCard& v = card();
        if (c.click)
            v.toggle()->click();
        EXPECT_EQ(v.toggle()->isChecked(), c.on);
        // Pending approval counts as enabled for the manager too: the switch stays on although the
        // word reads "Approval needed".
        EXPECT_EQ(v.toggle()->isChecked(), manager->isEnabled());
        EXPECT_EQ(v.statusWord()->text(), QLatin1String(c.word));
        EXPECT_EQ(accessibleValue(), QLatin1String(c.value));
        EXPECT_EQ(v.notice().kind, c.notice);
        EXPECT_EQ(v.noticeText()->text(), QString::fromUtf8(c.noticeText));
        EXPECT_EQ(v.noticeButton()->isVisible(), c.notice != LoginNotice::Kind::none);
        EXPECT_EQ(service.registerCalls(), c.registers);
        EXPECT_EQ(service.unregisterCalls(), c.unregisters);
        EXPECT_EQ(service.openSettingsCalls(), c.settingsOpened);
        // The notice's button opens the settings and changes nothing else.
        if (c.notice != LoginNotice::Kind::none) {
            const bool on = v.toggle()->isChecked();
            v.noticeButton()->click();
            // Counted from the case's own total: after a refused registration the settings were
            // already opened once, so the click makes it 2.
            EXPECT_EQ(service.openSettingsCalls(), c.settingsOpened + 1);
            EXPECT_EQ(v.toggle()->isChecked(), on);
            EXPECT_EQ(service.registerCalls() + service.unregisterCalls(), c.registers + c.unregisters);
        }
    }
}

// Changes the service behind the manager's back, so the view can learn of it through refresh()
// alone and not through a click of its own.
TEST_F(BackgroundModeCardTest, TheSwitchIsNamedAndFollowsARefreshFromOutside)
{
    BackgroundModeCard& v = card();
    EXPECT_EQ(v.toggle()->accessibleName(), QStringLiteral("Open TAV at login"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(v.toggle());
    // Stops here on null, because the pointer is dereferenced below. The same interface is asked
    // again after the refresh and must report the new state.
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->state().checked);
    // Approved in the settings; the activation refresh brings it in.
    service.setStatus(LoginItemStatus::enabled);
    manager->refresh();
    EXPECT_TRUE(v.toggle()->isChecked());
    EXPECT_TRUE(a->state().checked);
    EXPECT_EQ(v.statusWord()->text(), QStringLiteral("Enabled"));
}

TEST(FooterLinks, TheTwoLinksOpenTheFixedHttpsAddresses)
{
    sim::VirtualDesktop desktop;
    FooterLinks footer(desktop.workspace(), false);
    EXPECT_EQ(footer.privacyPolicyLink()->text(), QStringLiteral("Privacy Policy"));
    EXPECT_EQ(footer.privacyPolicyLink()->accessibleName(), QStringLiteral("Open TAV Privacy Policy"));
    EXPECT_EQ(footer.supportLink()->text(), QStringLiteral("Support"));
    // The accessible names say more than the short visible texts, so that a link makes sense when
    // read out by itself.
    EXPECT_EQ(footer.supportLink()->accessibleName(), QStringLiteral("Open TAV support website"));
    footer.privacyPolicyLink()->click();
    footer.supportLink()->click();
    const QList<QUrl> opened = desktop.workspace().openedUrls();
    // The list is compared in order, so the clicks above must stay privacy policy first, support
    // second.
    EXPECT_EQ(opened, (QList<QUrl>{TAVController::privacyPolicyURL(), TAVController::supportURL()}));
    // The comparison above would hold for whatever addresses the controller returns, so the scheme
    // is checked separately.
    for (const QUrl& url : opened)
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));

    // Without a browser the failure is reported, never nothing.
    QSignalSpy failed(&footer, &FooterLinks::openFailed);
    desktop.workspace().setOpensUrls(false);
    footer.supportLink()->click();
    // The spy was created after the two successful clicks, so the one signal belongs to this
    // click. The assertion also guards the index below.
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toUrl(), TAVController::supportURL());
}

} // namespace
} // namespace tav
