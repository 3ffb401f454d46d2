// The sentences that name the system, in the words of the Linux desktop: each
// reads as written for Linux and names nothing of the system the stored texts
// were first written for.

#include "TAV/controller/LaunchAtLoginManager.h"
#include "TAV/model/TAVPermissionSnapshot.h"
#include "platform/DesktopVocabulary.h"

#include <gtest/gtest.h>

using namespace tav;

TEST(DesktopVocabulary, LinuxSentencesSayWhatIsTrueOnLinux)
{
    // The vocabulary is passed into each call, so the cases ask for the Linux wording by name and
    // do not depend on a default.
    const platform::DesktopVocabulary& words = platform::DesktopVocabulary::linuxDesktop();
    // The first flag of the snapshot stands for input device access and the second for shortcut
    // output: {false, true} must ask for Input Device Access, {true, false} for Shortcut Output.
    // With both set, the failure needs another explanation, hence the separate sentence. Adjacent
    // literals join into one string, so their trailing spaces count and the line breaks do not.
    const struct {
        QString sentence;
        const char* expected;
    } cases[] = {
        {TAVPermissionSnapshot{false, false}.summaryText(words),
            "Allow Input Device Access so TAV can detect your triggers, and Shortcut Output so it can send "
            "only "
            "the actions you configure."},
        {TAVPermissionSnapshot{false, true}.summaryText(words),
            "TAV still needs Input Device Access. Enable the missing access as TAV's access help describes, "
            "then return to TAV."},
        {TAVPermissionSnapshot{true, false}.monitoringFailureText(words),
            "TAV still needs Shortcut Output. Enable the missing access as TAV's access help describes, then "
            "return to TAV."},
        {TAVPermissionSnapshot{true, true}.monitoringFailureText(words),
            "The desktop reports both permissions are enabled, but TAV could not begin monitoring input. "
            "Quit "
            "and reopen TAV, then review its input group membership and uinput rule if the problem "
            "continues."},
        {LaunchAtLoginManager::registrationFailedMessage(words),
            "The desktop could not register this copy of TAV. Install or run TAV from a program folder such "
            "as /usr/local/bin, then try again."},
        {LaunchAtLoginManager::unknownStatusMessage(words),
            "The desktop returned an unknown autostart status."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.sentence, QString::fromUtf8(c.expected));
        // The search is case-sensitive. It also guards the expected texts: a foreign name copied
        // into both the vocabulary and this table would pass the comparison above but fail here.
        for (const char* foreign : {"macOS", "System Settings", "Login Items", "Applications", "privacy"})
            EXPECT_FALSE(c.sentence.contains(QLatin1String(foreign))) << qPrintable(c.sentence);
    }
}
