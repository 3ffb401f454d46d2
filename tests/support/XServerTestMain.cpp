// The entry of the test processes whose windows go to a real X server: each
// starts an Xvfb of its own before Qt connects, so the event loop lays the
// windows out, exposes and scrolls them as on a desktop. Without Xvfb the
// process runs offscreen and its tests skip themselves.

#include "fixtures/PrivateHome.h"
#include "support/ServerProcess.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid() || !tav::test::usePrivateHome(home.path()))
        return 2;

    // Listing the tests needs no server.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    tav::test::ServerProcess xvfb; // outlives the application, which disconnects first
    std::optional<QByteArray> display;
    if (!listing)
        display = tav::test::startXvfb(xvfb, QStringLiteral("1700x1100"));
    if (display) {
        qputenv("DISPLAY", *display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
