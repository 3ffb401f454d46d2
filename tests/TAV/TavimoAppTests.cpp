/*
 * Builds the main window through TavimoApp::makeMainWindow and checks its title, object name and
 * sizes, then shows and closes it and expects its visibility to follow.
 */
#include "TAV/TavimoApp.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace tav;

TEST(TavimoApp, MainWindowHasTitleIdentifierAndSizes)
{
    const auto window = TavimoApp::makeMainWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("TAV (Tavimo)"));
    EXPECT_EQ(window->objectName(), QStringLiteral("TAVMainWindow"));
    EXPECT_EQ(window->size(), QSize(1180, 800));
    EXPECT_EQ(window->minimumSize(), QSize(820, 725));

    window->show();
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    window->close();
    EXPECT_FALSE(window->isVisible());
}
