// The system status card: its kind tables, the detail line's precedence, which
// buttons it offers, and what each button does over the real controller.

#include "TAV/windows/cards/CardIconTile.h"
#include "TAV/windows/look/LineLimitedLabel.h"
#include "TAV/windows/cards/SystemStatusCard.h"
#include "TAV/windows/look/Theme.h"
#include "support/OperationsFixture.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>

namespace tav::test {
namespace {

using PermissionState = TAVController::PermissionState;
using Pane = platform::PrivacySettingsPane;

// Checks the status card twice over: its rules as free functions, then a real card on a controller
// from the operations fixture. The kind gives colour, symbol and eyebrow, while permission state,
// repair flag and notice together give the detail text and the buttons. The card tests drive the
// controller through permissions, a failed recording or damaged files, click the card's buttons
// and read back both the controller's message and the list of opened settings panes. The expected
// detail texts are shared by the tables and the card tests, so a change of wording is made here
// once.
const QString accessRequiredDetail = QStringLiteral(
    "Input Monitoring detects your triggers. Shortcut Output sends only the actions you configure. TAV never "
    "requests Full Disk Access.");
const QString repairDetail = QStringLiteral(
    "TAV uses only Input Monitoring and the limited Post Events permission. Quit and reopen TAV before changing "
    "either entry.");
const QString noticeDetail
    = QStringLiteral("Review your disabled shortcuts and saved presets, then dismiss this notice.");
// The fallback when neither a missing permission, a repair nor a warning notice claims the detail
// line. An error notice ends up here too.
const QString menuBarDetail = QStringLiteral("Close this window anytime—TAV stays available in the menu bar.");

// The kinds are crossed with both listener states to show that the listener changes nothing but
// the symbol of ready: waves while active, the info circle otherwise.
TEST(SystemStatusCardTables, EachKindHasItsColourSymbolAndEyebrow)
{
    const struct {
        StatusKind kind;
        bool listenerActive;
        QColor (*color)(bool);
        const char* symbol;
        const char* eyebrow;
    } cases[] = {
        {StatusKind::ready, true, theme::systemAccent, "wave.3.right.circle.fill", "SYSTEM STATUS"},
        {StatusKind::ready, false, theme::systemAccent, "info.circle.fill", "SYSTEM STATUS"},
        {StatusKind::success, true, theme::systemGreen, "checkmark.circle.fill", "COMPLETED"},
        {StatusKind::success, false, theme::systemGreen, "checkmark.circle.fill", "COMPLETED"},
        {StatusKind::warning, true, theme::systemOrange, "exclamationmark.shield.fill", "ACTION NEEDED"},
        {StatusKind::warning, false, theme::systemOrange, "exclamationmark.shield.fill", "ACTION NEEDED"},
        {StatusKind::error, true, theme::systemRed, "exclamationmark.triangle.fill", "NEEDS ATTENTION"},
        {StatusKind::error, false, theme::systemRed, "exclamationmark.triangle.fill", "NEEDS ATTENTION"},
    };
    for (const auto& c : cases) {
        // The eyebrow alone would not tell the two rows of one kind apart, so the listener flag is
        // part of the trace.
        SCOPED_TRACE(testing::Message() << c.eyebrow << " listener " << c.listenerActive);
        for (bool dark : {false, true})
            EXPECT_EQ(statusColor(c.kind, dark), c.color(dark));
        EXPECT_EQ(statusSymbolName(c.kind, c.listenerActive), QLatin1String(c.symbol));
        EXPECT_EQ(statusEyebrow(c.kind), QLatin1String(c.eyebrow));
    }
}

// Permission is looked at before the notice for the detail, while the dismiss flag depends on the
// notice alone. "Repair with a warning" shows both: the repair text wins, and the notice can still
// be dismissed.
TEST(SystemStatusCardTables, TheDetailAndTheButtonsByTheFirstRuleThatApplies)
{
    // The texts are arbitrary, and none of the expected details contains them: the notice's kind
    // decides, not its message.
    const std::optional<StatusLine> warning = StatusLine{StatusKind::warning, QStringLiteral("Repaired.")};
    const std::optional<StatusLine> error = StatusLine{StatusKind::error, QStringLiteral("Unusable.")};
    const struct {
        const char* label;
        PermissionState permission;
        bool repair;
        std::optional<StatusLine> notice;
        QString detail;
        // In order: whether the notice can be dismissed, whether the permission buttons are
        // offered, then the first button's title and action. Title and action are filled in even
        // when the buttons are not offered, as in the "granted" rows.
        SystemStatusButtons buttons;
    } cases[] = {
        {"granted, no notice", PermissionState::granted, false, std::nullopt, menuBarDetail,
            {false, false, QStringLiteral("Allow Access"), PermissionButtonAction::requestAccess}},
        {"access required", PermissionState::required, false, std::nullopt, accessRequiredDetail,
            {false, true, QStringLiteral("Allow Access"), PermissionButtonAction::requestAccess}},
        {"access required, repair", PermissionState::required, true, std::nullopt, repairDetail,
            {false, true, QStringLiteral("Review Settings"), PermissionButtonAction::openPrivacySettings}},
        {"warning notice", PermissionState::granted, false, warning, noticeDetail,
            {true, false, QStringLiteral("Allow Access"), PermissionButtonAction::requestAccess}},
        // The permission detail wins, and the notice can still be dismissed.
        {"access required with a warning", PermissionState::required, false, warning, accessRequiredDetail,
            {true, true, QStringLiteral("Allow Access"), PermissionButtonAction::requestAccess}},
        {"repair with a warning", PermissionState::required, true, warning, repairDetail,
            {true, true, QStringLiteral("Review Settings"), PermissionButtonAction::openPrivacySettings}},
        // An error notice is never dismissable and has no detail of its own.
        {"error notice", PermissionState::granted, false, error, menuBarDetail,
            {false, false, QStringLiteral("Allow Access"), PermissionButtonAction::requestAccess}},
        {"access required with an error", PermissionState::required, false, error, accessRequiredDetail,
            {false, true, QStringLiteral("Allow Access"), PermissionButtonAction::requestAccess}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(statusDetail(c.permission, c.repair, c.notice, platform::DesktopVocabulary::macOS()), c.detail);
        // Takes the same arguments as the detail, so text and buttons are checked for one and the
        // same situation.
        EXPECT_EQ(systemStatusButtons(c.permission, c.repair, c.notice, platform::DesktopVocabulary::macOS()),
            c.buttons);
    }
}

TEST(SystemStatusCardTables, TheLinuxDesktopNamesItsOwnAccess)
{
    const platform::DesktopVocabulary& words = platform::DesktopVocabulary::linuxDesktop();
    // On macOS repair changes the first button to "Review Settings". Both values run here to show
    // that these words keep "Check Access" either way.
    for (const bool repair : {false, true}) {
        const QString detail = statusDetail(PermissionState::required, repair, std::nullopt, words);
        // The detail must use the vocabulary's own term, and none of the macOS names below.
        EXPECT_TRUE(detail.contains(words.inputMonitoring)) << qPrintable(detail);
        for (const char* foreign : {"Input Monitoring", "Post Events", "Full Disk Access"})
            EXPECT_FALSE(detail.contains(QLatin1String(foreign))) << qPrintable(detail);
        // Nothing can be asked on Linux: the first button checks again, repair or not, and only
        // the second shows the access help.
        const SystemStatusButtons buttons = systemStatusButtons(PermissionState::required, repair, std::nullopt, words);
        EXPECT_EQ(buttons.firstTitle, QStringLiteral("Check Access"));
        EXPECT_EQ(buttons.firstAction, PermissionButtonAction::requestAccess);
    }
    EXPECT_EQ(words.accessSettingsButton, QStringLiteral("Access Help"));
}

// Adds the card to the operations fixture and controls when it goes away.
class SystemStatusCardTest : public OperationsTest {
protected:
    // Shows a new card on the given controller and replaces an earlier one. The reference is good
    // until the next call or until m_card is reset.
    SystemStatusCard& card(TAVController& c)
    {
        m_card = std::make_unique<SystemStatusCard>(c, false);
        m_card->resize(360, 400);
        m_card->show();
        return *m_card;
    }
    // The card was built on the base fixture's controller, so it is dropped before the base tears
    // down. Leaving it to the destructor would be too late, because googletest runs TearDown()
    // first.
    void TearDown() override
    {
        m_card.reset();
        OperationsTest::TearDown();
    }

    std::unique_ptr<SystemStatusCard> m_card;
};

// Starts without granting anything, so the card opens with its permission row.
TEST_F(SystemStatusCardTest, TheButtonsCallTheirOperationsAndSettingsOpensThePaneOfTheMissingPermission)
{
    TAVController& c = started();
    SystemStatusCard& v = card(c);
    ASSERT_FALSE(v.permissionRow()->isHidden());
    EXPECT_EQ(v.primaryPermissionButton()->text(), QStringLiteral("Allow Access"));
    EXPECT_EQ(v.settingsButton()->text(), QStringLiteral("Settings"));
    EXPECT_TRUE(v.dismissButton()->isHidden());
    EXPECT_EQ(v.detail()->text(), accessRequiredDetail);

    // "Settings" asks at the moment of the click; posting is never consulted.
    const struct {
        bool listen;
        bool post;
        Pane pane;
    } panes[] = {
        {false, false, Pane::inputMonitoring},
        {false, true, Pane::inputMonitoring},
        {true, false, Pane::accessibility},
    };
    for (const auto& p : panes) {
        setPermissions(p.listen, p.post);
        // The local table hides the fixture's member of the same name, hence this->. Clearing it
        // first leaves just the pane this click opens.
        this->panes.opened.clear();
        v.settingsButton()->click();
        // The missing listen permission decides first: with both missing it is Input Monitoring,
        // and Accessibility comes up once listening is granted.
        EXPECT_EQ(this->panes.opened, QList<Pane>{p.pane}) << p.listen << p.post;
    }

    // "Allow Access" requests: the status line says so and the missing permission's pane opens.
    setPermissions(false, false);
    this->panes.opened.clear();
    v.primaryPermissionButton()->click();
    EXPECT_EQ(c.statusMessage(), QStringLiteral("Requesting access for this exact running TAV build…"));
    // The card must have followed the controller's new message by itself.
    EXPECT_EQ(v.message()->text(), c.statusMessage());
    EXPECT_EQ(this->panes.opened, QList<Pane>{Pane::inputMonitoring});
}

TEST_F(SystemStatusCardTest, RepairOffersReviewSettingsWhichOpensThePaneInsteadOfRequesting)
{
    // Everything is granted, so the permission row that appears later can come from the repair
    // state alone.
    setPermissions(true, true);
    TAVController& c = started();
    SystemStatusCard& v = card(c);
    EXPECT_TRUE(v.permissionRow()->isHidden());
    EXPECT_EQ(v.detail()->text(), menuBarDetail);
    EXPECT_EQ(v.iconTile()->symbolName(), QStringLiteral("wave.3.right.circle.fill"));

    // A failed recording is what puts the controller into the repair state here, and the existing
    // card has to follow.
    c.recorderCaptureDidFail({{QStringLiteral("message"), QStringLiteral("Recording failed.")}});
    // The checks below make sense in the repair state alone, so the test stops without it.
    ASSERT_TRUE(c.needsAccessRepair());
    EXPECT_FALSE(v.permissionRow()->isHidden());
    EXPECT_EQ(v.primaryPermissionButton()->text(), QStringLiteral("Review Settings"));
    EXPECT_EQ(v.detail()->text(), repairDetail);
    EXPECT_EQ(v.eyebrow()->text(), QStringLiteral("NEEDS ATTENTION"));
    panes.opened.clear();
    v.primaryPermissionButton()->click();
    // Listening is granted, so the pane is Accessibility, the same choice "Settings" makes in that
    // situation.
    EXPECT_EQ(panes.opened, QList<Pane>{Pane::accessibility});
    // The failure message is still there. A request would have replaced it with "Requesting
    // access…", so this shows that none was made.
    EXPECT_EQ(c.statusMessage(), QStringLiteral("Recording failed."));
}

// Uses the two outcomes of reading a damaged folders file: one that could be repaired gives a
// warning, one that cannot be decoded gives an error.
TEST_F(SystemStatusCardTest, AWarningNoticeIsDismissedAndAnErrorNoticeStays)
{
    setPermissions(true, true);
    // Written before started(), because the notice is expected as soon as the controller is up.
    writeRepairableFolders();
    TAVController& c = started();
    SystemStatusCard& v = card(c);
    EXPECT_EQ(v.message()->text(), foldersRepaired);
    EXPECT_EQ(v.eyebrow()->text(), QStringLiteral("ACTION NEEDED"));
    ASSERT_FALSE(v.dismissButton()->isHidden());
    EXPECT_EQ(v.dismissButton()->toolTip(), QStringLiteral("Dismiss this notice"));
    EXPECT_EQ(v.dismissButton()->accessibleName(), QStringLiteral("Dismiss status notice"));
    EXPECT_EQ(v.detail()->text(), noticeDetail);

    v.dismissButton()->click();
    EXPECT_TRUE(v.dismissButton()->isHidden());
    EXPECT_EQ(v.detail()->text(), menuBarDetail);
    // With the notice gone, the ordinary message for a start without shortcuts takes its place.
    EXPECT_EQ(v.message()->text(), addFirst);
    EXPECT_EQ(v.eyebrow()->text(), QStringLiteral("SYSTEM STATUS"));

    // The first card goes before another controller is started, so that no card on the earlier one
    // is left.
    m_card.reset();
    writeGarbage(QStringLiteral("folders.json"));
    TAVController& broken = started();
    SystemStatusCard& e = card(broken);
    EXPECT_EQ(e.message()->text(), foldersUndecodable);
    EXPECT_EQ(e.eyebrow()->text(), QStringLiteral("NEEDS ATTENTION"));
    EXPECT_TRUE(e.dismissButton()->isHidden());
    // Access is granted and the error brings no detail of its own, so the line falls back to the
    // menu bar text while the message names the problem.
    EXPECT_EQ(e.detail()->text(), menuBarDetail);
}

// Goes from wide to narrow, so the height may grow or stay but never shrink from one step to the
// next.
TEST_F(SystemStatusCardTest, TheMessageAndTheDetailWrapAndAreNeverCut)
{
    TAVController& c = started();
    SystemStatusCard& v = card(c);
    int previous = 0;
    for (const int width : {700, 360, 220}) {
        SCOPED_TRACE(width);
        const int height = v.heightForWidth(width);
        EXPECT_GE(height, previous);
        previous = height;
        v.resize(width, height);
        // Applies the layout now instead of at a later event, so the label sizes read below belong
        // to this width.
        v.layout()->activate();
        // The layout gives each text at least the height its lines take at its width.
        for (const LineLimitedLabel* text : {v.message(), v.detail()})
            EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    }
    // The loop leaves the card at 220. Laid out without a line limit, the detail must need more
    // than two lines there, which shows that the height checks above covered text that really
    // wraps.
    EXPECT_GT(LineLimitedLabel::layoutLines(v.detail()->text(), theme::font(theme::TextStyle::caption),
                  v.detail()->width(), INT_MAX)
                  .size(),
        2);
}

} // namespace
} // namespace tav::test
