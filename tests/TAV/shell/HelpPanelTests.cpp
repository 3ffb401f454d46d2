#include "TAV/shell/HelpPanel.h"
#include "TAV/windows/look/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tav;

TEST(HelpPanel, ShowsItsTextsWithOkAsTheDefault)
{
    EXPECT_EQ(HelpPanel::menuItemTitle(), QStringLiteral("TAV Help"));
    EXPECT_EQ(HelpPanel::supportText(),
        QStringLiteral("Need help or have a suggestion? Contact me at support@tavimo.app."));

    HelpPanel panel;
    panel.adjustSize();
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("title"))->text(), QStringLiteral("Help"));
    const auto* support = panel.findChild<QLabel*>(QStringLiteral("support"));
    EXPECT_EQ(support->text(), HelpPanel::supportText());
    EXPECT_TRUE(support->wordWrap());
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("icon"))->size(), QSize(64, 64));
    EXPECT_FALSE(panel.findChild<QLabel*>(QStringLiteral("icon"))->pixmap().isNull())
        << "the icon's place is an empty band";
    EXPECT_EQ(panel.okButton()->text(), QStringLiteral("OK"));
    EXPECT_TRUE(panel.okButton()->isDefault());
    EXPECT_EQ(panel.width(), 430);
    EXPECT_TRUE(panel.isModal());
    EXPECT_FALSE(panel.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST(HelpPanel, IsDrawnOnTheThemesBackgroundInEitherScheme)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        HelpPanel panel(nullptr, dark);
        panel.adjustSize();
        const QImage image = panel.grab().toImage();
        const QColor corner = image.pixelColor(2, 2);
        const QColor expected = theme::themeBackground(dark, QRectF(panel.rect())).stops().first().second;
        EXPECT_LT(std::abs(corner.lightness() - expected.lightness()), 24);
        EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("title"))->palette().color(QPalette::WindowText),
            theme::primaryText(dark));
    }
}

TEST(HelpPanel, EscapeReturnAndOkCloseIt)
{
    const std::pair<const char*, std::function<void(HelpPanel&)>> ways[] = {
        {"Escape", [](HelpPanel& panel) { QTest::keyClick(&panel, Qt::Key_Escape); }},
        {"Return", [](HelpPanel& panel) { QTest::keyClick(&panel, Qt::Key_Return); }},
        {"OK", [](HelpPanel& panel) { QTest::mouseClick(panel.okButton(), Qt::LeftButton); }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        HelpPanel panel;
        QSignalSpy finished(&panel, &QDialog::finished);
        panel.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        close(panel);
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(panel.isVisible());
    }
}
