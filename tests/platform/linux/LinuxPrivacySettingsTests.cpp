/*
 * Checks the help that LinuxPrivacySettings hands its presenter when a privacy pane is opened,
 * against a table of granted and missing access. Each row sets up a stub for listen and post
 * access plus a group-membership callback, opens both panes and looks for the two setup commands
 * in the text shown.
 */
#include "platform/linux/LinuxPrivacySettings.h"

#include <QList>
#include <gtest/gtest.h>

using namespace tav::platform;

namespace {

class FixedAccess final : public InputAccess {
public:
    // Requesting gives the same answer as preflighting, so asking never changes what a row set.
    bool listen = false;
    bool post = false;
    bool preflightListenAccess() const override { return listen; }
    bool requestListenAccess() override { return listen; }
    bool preflightPostAccess() const override { return post; }
    bool requestPostAccess() override { return post; }
};

} // namespace

TEST(LinuxPrivacySettings, ShowsTavsOwnHelpNamingWhatIsMissing)
{
    const QString groupCommand = QStringLiteral("sudo usermod -aG input \"$USER\"");
    const QString ruleCommand = QStringLiteral(
        "sudo install -m 0644 platform/linux/60-tav-uinput.rules /etc/udev/rules.d/60-tav-uinput.rules");
    // The group command is expected exactly when inGroup is false, the rule command exactly when
    // post is false: the second row, in the group without post, names the rule alone.
    const struct {
        const char* label;
        bool listen;
        bool post;
        bool inGroup;
        bool namesGroup;
        bool namesRule;
    } cases[] = {
        {"nothing granted", false, false, false, true, true},
        {"in the group, no rule", true, false, true, false, true},
        {"not in the group, rule installed", false, true, false, true, false},
        {"both granted", true, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FixedAccess access;
        access.listen = c.listen;
        access.post = c.post;
        LinuxPrivacySettings settings(access, [&] { return c.inGroup; });
        QList<std::pair<QString, QString>> shown;
        settings.openPane(PrivacySettingsPane::inputMonitoring); // no presenter: nothing happens
        settings.setPresenter([&](const QString& title, const QString& text) { shown.append({title, text}); });
        for (const auto pane : {PrivacySettingsPane::inputMonitoring, PrivacySettingsPane::accessibility})
            settings.openPane(pane);
        // Also fails with 3 if the call made before the presenter was set is delivered late;
        // stopping here keeps the indexing below in range.
        ASSERT_EQ(shown.size(), 2);
        // Compares title and text together, so the checks on the first entry hold for both panes.
        EXPECT_EQ(shown[0], shown[1]);
        EXPECT_EQ(shown[0].first, QStringLiteral("TAV's Input Access"));
        const QString& text = shown[0].second;
        EXPECT_EQ(text.contains(groupCommand), c.namesGroup);
        EXPECT_EQ(text.contains(ruleCommand), c.namesRule);
        EXPECT_FALSE(text.contains(QStringLiteral("pkexec")));
    }
}
