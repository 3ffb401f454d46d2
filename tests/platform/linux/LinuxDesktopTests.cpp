/*
 * Checks which services LinuxDesktop bundles and what LinuxWorkspace agrees to open. The URL
 * opener is a lambda that records what it is given, so no browser or file manager starts and a
 * refused URL can be told from one that was handed on.
 */
#include "platform/linux/LinuxDesktop.h"

#include "platform/sim/ManualScheduler.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tav::platform;

TEST(LinuxDesktop, BundlesItsServices)
{
    QList<QUrl> opened;
    LinuxDesktop desktop([&](const QUrl& url) {
        opened << url;
        return true;
    });
    Platform platform = desktop.platform();

    // Global input is the evdev backend (tested over fake devices on its own).
    EXPECT_EQ(&platform.eventTaps, static_cast<EventTaps*>(&desktop.input()));
    // One input object serves three interfaces. Each base can have its own address inside it, so
    // the cast picks the matching one before comparing.
    EXPECT_EQ(&platform.eventPosting, static_cast<EventPosting*>(&desktop.input()));
    EXPECT_EQ(&platform.inputAccess, static_cast<InputAccess*>(&desktop.input()));
    EXPECT_TRUE(opened.isEmpty());

    // With no sources listed, selecting even a well-formed identifier has to fail.
    EXPECT_EQ(platform.inputSources.enabledKeyboardSources(), QList<KeyboardInputSource>{});
    EXPECT_EQ(platform.inputSources.currentKeyboardSourceIdentifier(), std::nullopt);
    EXPECT_FALSE(platform.inputSources.selectKeyboardSource(QStringLiteral("com.apple.keylayout.US")));

    // No default device exists, so reading and setting the volume of device 1 are both refused.
    EXPECT_EQ(platform.audioOutput.defaultOutputDevice(), std::nullopt);
    EXPECT_FALSE(platform.audioOutput.hasVolume(1, mainVolumeElement));
    EXPECT_FALSE(platform.audioOutput.setVolume(1, mainVolumeElement, 0.5f));

    EXPECT_EQ(platform.workspace.frontmostApplication(), std::nullopt);
    EXPECT_EQ(&platform.scheduler, &desktop.scheduler());
}

TEST(LinuxWorkspace, OpensOnlyHttpsLinks)
{
    tav::sim::ManualScheduler scheduler;
    QList<QUrl> opened;
    // Captured by reference, so changing it later changes the opener's answer.
    bool opens = true;
    LinuxWorkspace workspace(scheduler.mainQueue(), [&](const QUrl& url) {
        opened << url;
        return opens;
    });
    const struct {
        const char* url;
        bool handedOn;
    } cases[] = {
        {"https://tavimo.app/help", true},
        {"http://tavimo.app/help", false},
        {"file:///etc/passwd", false},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(workspace.openUrl(url), c.handedOn);
        EXPECT_EQ(opened, c.handedOn ? QList<QUrl>{url} : QList<QUrl>{});
    }
    // The desktop's answer is the answer.
    opens = false;
    EXPECT_FALSE(workspace.openUrl(QUrl(QStringLiteral("https://tavimo.app"))));
}

TEST(LinuxWorkspace, TheFileManagerOpensOnTheHomeFolder)
{
    tav::sim::ManualScheduler scheduler;
    QList<QUrl> opened;
    LinuxWorkspace workspace(scheduler.mainQueue(), [&](const QUrl& url) {
        opened << url;
        return true;
    });
    // Written "com.apple.finder" in the D-Bus tests and with a capital F here; both are found.
    EXPECT_EQ(workspace.applicationLocation(QStringLiteral("com.apple.Finder")), QDir::homePath());
    EXPECT_EQ(workspace.applicationLocation(QStringLiteral("com.apple.Safari")), std::nullopt);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("file"));
    // Creates an empty file; the temporary QFile closes it at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    QList<bool> results;
    for (const QString& location :
        {QDir::homePath(), file, QStringLiteral("relative"), dir.filePath("missing")})
        workspace.openApplication(location, {}, [&](bool done) { results << done; });
    // Completions come on the main queue, never inline.
    EXPECT_TRUE(results.isEmpty());
    scheduler.settle();
    // One answer per location, in the order asked: only the existing folder succeeds, while the
    // plain file, the relative path and the missing path fail.
    EXPECT_EQ(results, (QList<bool>{true, false, false, false}));
    // The three failures never got as far as the opener.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QDir::homePath())});
}
