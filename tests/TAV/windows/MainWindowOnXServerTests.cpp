// The main window on a real X server (an Xvfb of this process, see
// XServerTestMain.cpp): the event loop lays it out, exposes and scrolls it,
// the wheel comes from the server's XTEST device, and the pixels are read back
// from the server. These are the faults a window laid out once at a size and
// grabbed never shows.

#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/ContentLayout.h"
#include "TAV/windows/FolderNameDialog.h"
#include "TAV/windows/workspace/ShortcutWorkspace.h"
#include "TAV/windows/look/SurfaceFrame.h"
#include "TAV/windows/workspace/WorkspaceListModel.h"
#include "TAV/windows/workspace/WorkspaceListView.h"
#include "support/ServerProcess.h"
#include "support/WindowFixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <memory>

namespace tav::test {
namespace {

/// The server's own pointer, moved and wheeled through XTEST as a mouse would.
class ServerPointer {
public:
    ServerPointer()
        : m_connection(xcb_connect(qgetenv("DISPLAY").constData(), nullptr))
    {
        if (!xcb_connection_has_error(m_connection))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~ServerPointer() { xcb_disconnect(m_connection); }

    void moveTo(QPoint global)
    {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, qint16(global.x()),
            qint16(global.y()), 0);
        xcb_flush(m_connection);
    }

    /// One notch of the wheel; X reports a notch as a click of button 4 (up) or 5 (down).
    void wheel(bool down)
    {
        const quint8 button = down ? 5 : 4;
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_NONE;
};

/// Counts the wheel events the application receives, wherever they go.
class WheelCounter final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // One spontaneous event per notch reaches the widget under the pointer; propagation
        // repeats it as non-spontaneous ones.
        if (event->type() == QEvent::Wheel && event->spontaneous())
            ++count;
        return false;
    }
};

class MainWindowOnXServerTest : public WindowTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "Xvfb is not installed or did not start; these tests need an X server.";
        WindowTest::SetUp();
    }

    /// The window at `size`, mapped and exposed by the server, its layouts settled.
    void showAt(QSize size)
    {
        window->resize(size);
        window->move(0, 0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        ASSERT_EQ(window->size(), size);
    }

    /// Lets the event loop run what the server and the window still have to do.
    void settle()
    {
        for (int round = 0; round < 20; ++round) {
            desktop.settle();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            ::usleep(2000); // the X server is a real process
        }
    }

    /// `notches` notches of the server's wheel with its pointer at `global`, once all have arrived.
    void wheelAt(QPoint global, int notches, bool down = true)
    {
        WheelCounter counter;
        qApp->installEventFilter(&counter);
        ServerPointer pointer;
        pointer.moveTo(global);
        settle();
        for (int i = 0; i < notches; ++i)
            pointer.wheel(down);
        const bool arrived = waitUntil([&] { return counter.count >= notches; }, 10, [] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        });
        qApp->removeEventFilter(&counter);
        ASSERT_TRUE(arrived) << "the server's wheel did not reach the window";
        settle();
    }

    QScrollArea& page() { return *view->scrollArea(); }
    WorkspaceListView& list() { return *view->workspace()->listView(); }

    /// What the server shows of `widget`'s `rect`, and what the widget itself paints there.
    std::pair<QImage, QImage> serverAndRendered(QWidget& widget, QRect rect)
    {
        const QPoint inWindow = widget.mapTo(window.get(), rect.topLeft());
        const QImage server = window->screen()
                                  ->grabWindow(window->winId(), inWindow.x(), inWindow.y(), rect.width(),
                                      rect.height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        const QImage rendered = window->grab(QRect(inWindow, rect.size())).toImage().convertToFormat(QImage::Format_RGB32);
        return {server, rendered};
    }

    /// The share of pixels that differ by more than a rounding step.
    static double differingShare(const QImage& a, const QImage& b)
    {
        if (a.size() != b.size() || a.isNull())
            return 1;
        qint64 differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                if (std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8
                    || std::abs(qBlue(p) - qBlue(q)) > 8)
                    ++differing;
            }
        return double(differing) / double(a.width() * a.height());
    }

    /// Every row of the list that lies inside the visible part of the page is where its place in the
    /// column puts it, and the server shows what the list paints there.
    void expectVisibleRowsPainted()
    {
        WorkspaceListView& l = list();
        const QRect visible
            = QRect(l.viewport()->mapTo(page().viewport(), QPoint(0, 0)), l.viewport()->size())
                  .intersected(page().viewport()->rect());
        ASSERT_FALSE(visible.isEmpty()) << "the list is scrolled out of the page";
        // The list never scrolls itself: its first row starts at its top, the others follow in order.
        EXPECT_EQ(l.verticalScrollBar()->maximum(), 0) << "the list has a scroll range of its own";
        int top = 0;
        for (int row = 0; row < l.listModel().rowCount(); ++row) {
            SCOPED_TRACE(QStringLiteral("row %1 (%2)").arg(row).arg(l.listModel().row(row).name).toStdString());
            const QRect expected(0, top, l.viewport()->width(), l.cardHeight(row));
            const QRect inPage(l.viewport()->mapTo(page().viewport(), expected.topLeft()), expected.size());
            if (inPage.intersects(visible)) {
                const QRect shown = l.visualRect(l.listModel().index(row));
                EXPECT_EQ(shown.top(), expected.top()) << "a visible row is not where the page shows it";
            }
            top += l.cardHeight(row) + workspaceRowSpacing;
        }
        const QRect visibleInList(l.viewport()->mapFrom(page().viewport(), visible.topLeft()), visible.size());
        const auto [server, rendered] = serverAndRendered(*l.viewport(), visibleInList);
        EXPECT_LT(differingShare(server, rendered), 0.01) << "the server does not show what the list paints";
    }
};

struct ScrollCase {
    const char* label;
    QSize size;
    /// The Starter layout's first folder; otherwise two folders and a shortcut at the root, the
    /// shortcut deleted after the wheel.
    bool starterFolder;
};

void PrintTo(const ScrollCase& c, std::ostream* out)
{
    *out << c.label;
}

class RowsWhileThePageScrolls : public MainWindowOnXServerTest, public ::testing::WithParamInterface<ScrollCase> {
};

TEST_P(RowsWhileThePageScrolls, RowsInsideTheVisiblePageStayPainted)
{
    const ScrollCase& c = GetParam();
    QList<ShortcutFolder> folders;
    QList<ShortcutBinding> bindings;
    if (!c.starterFolder) {
        folders = {namedFolder(QStringLiteral("Work"), 0), namedFolder(QStringLiteral("work"), 1)};
        bindings = {keyShortcut(8, QStringLiteral("Copy"))};
    }
    ContentView& v = shown(folders, bindings);
    if (c.starterFolder) {
        controller->applyPreset(PresetOption::starter());
        v.openFolder(controller->folders().first().id);
    }
    ASSERT_NO_FATAL_FAILURE(showAt(c.size));
    ASSERT_GT(list().listModel().rowCount(), 1);

    const QRect firstRow = list().visualRect(list().listModel().index(0));
    const QPoint overList = list().viewport()->mapToGlobal(firstRow.center());
    const int pageBefore = page().verticalScrollBar()->value();
    ASSERT_NO_FATAL_FAILURE(wheelAt(overList, 3));
    if (page().verticalScrollBar()->maximum() > 0) {
        EXPECT_GT(page().verticalScrollBar()->value(), pageBefore)
            << "the wheel over the list did not scroll the page";
    }
    expectVisibleRowsPainted();

    if (!c.starterFolder) {
        controller->removeShortcut(bindings.first().id);
        settle();
        ASSERT_EQ(list().listModel().rowCount(), 2);
        expectVisibleRowsPainted();
    } else {
        ASSERT_NO_FATAL_FAILURE(wheelAt(list().viewport()->mapToGlobal(QPoint(40, 20)), 3, false));
        EXPECT_EQ(page().verticalScrollBar()->value(), 0);
        expectVisibleRowsPainted();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RowsWhileThePageScrolls,
    ::testing::Values(ScrollCase{"StarterFolderAt1180x860", {1180, 860}, true},
        ScrollCase{"StarterFolderAt820x725", {820, 725}, true},
        ScrollCase{"RootFoldersAfterADeletion", {1180, 860}, false}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.label); });

TEST_F(MainWindowOnXServerTest, APageWithAStorageNoticeSpansTheWindowFromItsFirstShow)
{
    // An unreadable shortcut file: the status card opens with the storage notice.
    writeGarbage(QStringLiteral("shortcuts.json"));
    // Its first show, as the application makes it: no resize afterwards may mend the layout.
    ContentView& v = shown();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settle();

    const ContentLayout& layout = v.layout();
    ASSERT_TRUE(layout.wide);
    const int viewportWidth = page().viewport()->width();
    const int contentWidth = viewportWidth - 2 * int(layout.horizontalPadding);
    EXPECT_EQ(v.headerCard()->x(), int(layout.horizontalPadding));
    EXPECT_EQ(v.headerCard()->width(), contentWidth);
    // The side column ends where the header does.
    EXPECT_EQ(v.statusCard()->geometry().right(), v.headerCard()->geometry().right());
    EXPECT_EQ(v.statusCard()->width(), int(layout.sideColumnWidth));
    EXPECT_EQ(v.workspacePanel()->x(), v.headerCard()->x());
    // The header is as tall as its content at that width: no band left from a narrower guess.
    EXPECT_EQ(v.headerCard()->height(), v.headerCard()->heightForWidth(contentWidth));

    // A status text of another length changes the card's height, never the page's width.
    controller->beginCaptureSession(QUuid::createUuid());
    settle();
    EXPECT_EQ(v.headerCard()->width(), contentWidth);
    EXPECT_EQ(v.statusCard()->geometry().right(), v.headerCard()->geometry().right());
}

TEST_F(MainWindowOnXServerTest, ThePageScrollsOnlyWhenItsContentDoesNotFit)
{
    const struct {
        const char* label;
        QSize size;
        bool starter;
        bool scrolls;
    } cases[] = {
        {"empty at 1180x800", {1180, 800}, false, false},
        {"empty at 1600x975", {1600, 975}, false, false},
        {"empty at 820x725", {820, 725}, false, true},
        {"the Starter layout at 1500x900", {1500, 900}, true, false},
    };
    ContentView& v = shown();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.starter)
            controller->applyPreset(PresetOption::starter());
        ASSERT_NO_FATAL_FAILURE(showAt(c.size));
        const int range = page().verticalScrollBar()->maximum();
        if (c.scrolls) {
            EXPECT_GT(range, 0);
        } else {
            EXPECT_EQ(range, 0);
            EXPECT_LE(v.workspacePanel()->geometry().bottom(), page().viewport()->height());
        }
    }
}

} // namespace
} // namespace tav::test
