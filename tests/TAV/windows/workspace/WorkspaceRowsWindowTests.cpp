// The workspace rows inside the main window over the real controller on the
// virtual desktop: the switch shows what the controller published, a
// double-click asks for the editor, and the row menus open the sheet and alerts.

#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/FolderNameDialog.h"
#include "TAV/windows/workspace/ShortcutWorkspace.h"
#include "TAV/windows/workspace/WorkspaceListModel.h"
#include "TAV/windows/workspace/WorkspaceListView.h"
#include "TAV/windows/workspace/WorkspaceRowActions.h"
#include "TAV/windows/look/Theme.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

namespace tav::test {
namespace {

// Drives the workspace list in a shown window with synthesized mouse and key events, then reads
// the outcome from the controller, the list model, the view's state or grabbed pixels. Each test
// seeds its folders and bindings through shown(), and the helpers turn a binding's id into a row
// and a row's zone into a point to press, so no test spells out list coordinates. Work that is
// queued has to run before the outcome is read, which is why desktop.settle() or processEvents()
// stands between many actions and their checks.
class WorkspaceRowsWindowTest : public WindowTest {
protected:
    WorkspaceListView& list() { return *view->workspace()->listView(); }
    // The lookup result is dereferenced unchecked, so the id must be one the model lists at that
    // moment. Ask again after a change that may move rows instead of keeping an old number.
    int rowOf(const QUuid& id) { return *view->workspace()->listModel()->indexOf(id); }
    void click(int row, RowZone zone)
    {
        // The event goes to the viewport, because a Qt item view receives its mouse input there,
        // and zoneCentre() is used as a point in that same widget.
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().zoneCentre(row, int(zone)));
    }
    QStringList actionTexts(QMenu& menu)
    {
        QStringList texts;
        // Separators become a dash, so an expected list pins the grouping of a menu as well as its
        // order. The text is taken raw, with its mnemonic escapes: an ampersand doubled for the
        // menu shows up as two.
        for (QAction* action : menu.actions())
            texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return texts;
    }
};

TEST_F(WorkspaceRowsWindowTest, ChipsOfOneKindHaveOneWidthWhateverTheirTexts)
{
    const auto shortcut = [](qint64 key, ShortcutModifiers modifiers, qint64 actionKey, const QString& name) {
        return makeBinding(ShortcutTrigger::keyboard({key}, modifiers), ShortcutAction::keyboard(actionKey, modifiers), name);
    };
    // The rows are chosen as extremes: from no modifier to four at once, and from a two-letter
    // name to a long sentence. A chip sized by its own text would differ between them.
    const QList<ShortcutBinding> rows = {
        shortcut(40, ShortcutModifiers::command, 11, QStringLiteral("Short")),
        shortcut(1, ShortcutModifiers::control | ShortcutModifiers::option | ShortcutModifiers::shift
                | ShortcutModifiers::command, 2, QStringLiteral("A much longer name than the others have")),
        shortcut(122, {}, 36, QStringLiteral("F1")),
    };
    shown({}, rows);
    // The layout is computed from the viewport's width, so the rule is checked wide and narrow.
    // The events are processed after each resize so that the viewport has its new width before it
    // is read.
    for (const int width : {1180, 820}) {
        window->resize(width, 800);
        QCoreApplication::processEvents();
        SCOPED_TRACE(width);
        const auto layoutOf = [&](int row) {
            // The shortcut is dereferenced without a check, which holds because this test shows no
            // folders.
            return shortcutRowLayout(*list().listModel().row(row).shortcut, list().viewport()->width());
        };
        const ShortcutRowLayout first = layoutOf(0);
        // Row 0 is the yardstick, so the comparison starts at row 1.
        for (int row = 1; row < list().listModel().rowCount(); ++row) {
            const ShortcutRowLayout other = layoutOf(row);
            EXPECT_EQ(other.triggerChip, first.triggerChip) << "row " << row;
            EXPECT_EQ(other.scopeChip, first.scopeChip) << "row " << row;
            EXPECT_EQ(other.actionChip, first.actionChip) << "row " << row;
            EXPECT_EQ(other.firstArrow, first.firstArrow) << "the arrows zigzag";
        }
    }
}

TEST_F(WorkspaceRowsWindowTest, AToggledRowIsDrawnAgainWhereItWas)
{
    const ShortcutBinding first = keyShortcut(1, QStringLiteral("First"));
    const ShortcutBinding second = keyShortcut(2, QStringLiteral("Second"));
    shown({}, {first, second});
    const int row = rowOf(second.id);
    const QRect before = list().visualRect(list().listModel().index(row));
    // The row's place, the switch's centre and the first image are all taken before the click, so
    // both images are sampled at the same point.
    const QPoint switchCentre = list().zoneCentre(row, int(RowZone::switchFace));
    const QImage on = list().viewport()->grab().toImage();
    click(row, RowZone::switchFace);
    QCoreApplication::processEvents();
    ASSERT_FALSE(controller->binding(second.id)->isEnabled);
    // Only the row's look changed: it stays where it was, and its switch shows the new value.
    EXPECT_EQ(list().visualRect(list().listModel().index(row)), before);
    const QImage off = list().viewport()->grab().toImage();
    // The centre is in logical pixels while a grabbed image is in device pixels, hence the
    // scaling: at a ratio of 2 the point (100, 20) is read at (200, 40).
    EXPECT_NE(on.pixelColor(switchCentre * on.devicePixelRatio()), off.pixelColor(switchCentre * off.devicePixelRatio()));
}

TEST_F(WorkspaceRowsWindowTest, TheCapsuleUnderTheLastRowHasRoomBelowItsCard)
{
    shown({}, {keyShortcut(1, QStringLiteral("One")), keyShortcut(2, QStringLiteral("Two"))});
    const int last = list().listModel().rowCount() - 1;
    const QRect item = list().visualRect(list().listModel().index(last));
    // The card takes its height from cardHeight() and not from the item's rectangle, so any room
    // the item has below its card is not mistaken for part of it.
    const QRectF card(item.left(), item.top(), item.width(), list().cardHeight(last));
    const QRectF capsule = insertionCapsuleRect(card, InsertionEdge::bottom);
    // Drawn where the gap under any other row would put it, not clamped onto the card's border.
    EXPECT_TRUE(QRectF(list().viewport()->rect()).contains(capsule)) << "the viewport ends at the card";
}

TEST_F(WorkspaceRowsWindowTest, ARefusedToggleSpringsBackWithTheConflictOnTheStatusLine)
{
    const ShortcutBinding on = keyShortcut(1, QStringLiteral("On"));
    // Both bindings use key 1, but this one starts paused, so the two can coexist until it is
    // switched on. The third uses key 2 and has nothing to clash with.
    ShortcutBinding paused = keyShortcut(1, QStringLiteral("Paused"));
    paused.isEnabled = false;
    const ShortcutBinding free = keyShortcut(2, QStringLiteral("Free"));
    shown({}, {on, paused, free});
    const int row = rowOf(paused.id);
    // The click asks to enable the paused row. The refusal must leave the model's value false, and
    // the status line must name the binding that is in the way.
    click(row, RowZone::switchFace);
    desktop.settle();
    EXPECT_FALSE(view->workspace()->listModel()->row(row).shortcut->isEnabled);
    EXPECT_TRUE(controller->statusMessage().contains(QStringLiteral("On")));
    // One that does not conflict goes off and is drawn paused.
    click(rowOf(free.id), RowZone::switchFace);
    desktop.settle();
    EXPECT_FALSE(view->workspace()->listModel()->row(rowOf(free.id)).shortcut->isEnabled);
    EXPECT_DOUBLE_EQ(view->workspace()->listModel()->row(rowOf(free.id)).shortcut->opacity(), 0.62);
}

TEST_F(WorkspaceRowsWindowTest, ADoubleClickOnTheCardAsksForTheEditorInTheShortcutsFolder)
{
    const ShortcutFolder work = namedFolder(QStringLiteral("Work"), 0);
    ShortcutBinding inside = keyShortcut(1, QStringLiteral("Inside"));
    inside.folderID = work.id;
    ContentView& v = shown({work}, {inside});
    QSignalSpy editor(&v, &ContentView::editorRequested);
    // The folder has to be open before the double-click: only then is row 0 the shortcut inside it
    // and not the folder's own row.
    v.openFolder(work.id);
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, list().zoneCentre(0, int(RowZone::triggerChip)));
    // Fatal on failure, because the next line indexes the first recorded signal.
    ASSERT_EQ(editor.count(), 1);
    const EditorRequest request = editor[0][0].value<EditorRequest>();
    EXPECT_EQ(request.binding->id, inside.id);
    EXPECT_EQ(request.folderID, work.id);
    // The switch is a control of its own.
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, list().zoneCentre(0, int(RowZone::menu)));
    // The second double-click landed on the menu zone and must add no request, so the count is
    // still 1.
    EXPECT_EQ(editor.count(), 1);
}

TEST_F(WorkspaceRowsWindowTest, DeleteIsDrawnRedInTheRowMenusAndNothingElseIs)
{
    const ShortcutFolder folder = namedFolder(QStringLiteral("Work"), 0);
    const ShortcutBinding binding = keyShortcut(1, QStringLiteral("First"));
    shown({folder}, {binding});
    WorkspaceRowActions& actions = *view->rowActions();
    for (const bool dark : {false, true}) {
        view->setDark(dark);
        // The menus are built inside the theme loop, after setDark(), so each pass examines menus
        // made under the theme it tests.
        for (QMenu* menu : {actions.shortcutMenu(binding.id, window.get()), actions.folderMenu(folder.id, window.get())}) {
            // The menu has the window as its parent, yet it is destroyed at the end of each round.
            // A QObject deleted early leaves its parent's child list, so the window does not
            // delete it again.
            std::unique_ptr<QMenu> owned(menu);
            menu->popup(window->mapToGlobal(QPoint(40, 40)));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            const QImage image = menu->grab().toImage();
            for (QAction* action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                SCOPED_TRACE(action->text().toStdString());
                EXPECT_EQ(theme::isDestructive(*action), action->text() == QStringLiteral("Delete"));
                // Reddish pixels of the title: strong red, little green.
                const QRect geometry = menu->actionGeometry(action).adjusted(30, 2, -2, -2);
                int red = 0;
                for (int y = geometry.top(); y <= geometry.bottom(); ++y)
                    for (int x = geometry.left(); x <= geometry.right(); ++x) {
                        // Item geometry is logical and the image is in device pixels. Stepping in
                        // logical pixels keeps the number of samples the same at any ratio.
                        const QColor c = image.pixelColor(x * image.devicePixelRatio(), y * image.devicePixelRatio());
                        // Each matching pixel adds one. (200, 60, 60) counts, while white fails on
                        // green and black fails on red, so neither plain text nor background is
                        // taken for the red title.
                        red += c.red() > 150 && c.green() < 110 && c.blue() < 120;
                    }
                if (theme::isDestructive(*action)) {
                    EXPECT_GT(red, 10) << "the destructive item is not red";
                } else {
                    EXPECT_EQ(red, 0);
                }
            }
            menu->close();
        }
    }
}

TEST_F(WorkspaceRowsWindowTest, MenusAreBuiltWhenTheyOpenWithTheControllersAnswers)
{
    // The ampersand is deliberate test data. A menu reads a single one as a mnemonic mark, so the
    // submenu must show it doubled, while the rename field further down must hold the plain name.
    const ShortcutFolder a = namedFolder(QStringLiteral("R&D"), 0);
    const ShortcutFolder b = namedFolder(QStringLiteral("Home"), 1);
    const ShortcutBinding first = keyShortcut(1, QStringLiteral("First"));
    const ShortcutBinding last = keyShortcut(2, QStringLiteral("Last"));
    shown({a, b}, {first, last});
    WorkspaceRowActions& actions = *view->rowActions();
    std::unique_ptr<QMenu> menu(actions.shortcutMenu(first.id, nullptr));
    EXPECT_EQ(actionTexts(*menu), (QStringList{"Edit", "—", "Move to Folder…", "—", "Move Up", "Move Down", "—", "Delete"}));
    EXPECT_EQ(actionTexts(*menu->actions()[2]->menu()), (QStringList{"R&&D", "Home"}));
    // Separators take up positions too: Edit is 0, Move to Folder… is 2, Move Up is 4 and Move
    // Down is 5. The binding is first in its list, so it can only go down.
    EXPECT_FALSE(menu->actions()[4]->isEnabled());
    EXPECT_TRUE(menu->actions()[5]->isEnabled());
    // Position 1 of the submenu is Home, the folder b. Triggering the action runs it without the
    // menu ever being on screen.
    menu->actions()[2]->menu()->actions()[1]->trigger();
    const auto moved = std::find_if(controller->bindings().cbegin(), controller->bindings().cend(),
        [&](const ShortcutBinding& binding) { return binding.id == first.id; });
    ASSERT_NE(moved, controller->bindings().cend());
    // The controller's status message is printed on failure, to tell a refused move from one that
    // went elsewhere.
    EXPECT_EQ(moved->folderID, b.id) << qPrintable(controller->statusMessage());

    std::unique_ptr<QMenu> folderMenu(actions.folderMenu(a.id, nullptr));
    EXPECT_FALSE(folderMenu->actions()[3]->isEnabled());
    EXPECT_TRUE(folderMenu->actions()[4]->isEnabled());
    folderMenu->actions()[1]->trigger(); // Rename
    ASSERT_NE(view->folderNameDialog(), nullptr);
    EXPECT_EQ(view->folderNameDialog()->findChild<QLineEdit*>()->text(), QStringLiteral("R&D"));
    // The rename sheet is dismissed and the desktop settled before the next menu asks for an
    // alert.
    view->folderNameDialog()->reject();
    desktop.settle();

    std::unique_ptr<QMenu> again(actions.folderMenu(b.id, nullptr));
    again->actions().last()->trigger(); // Delete
    // Fatal on failure, because the lines below dereference the alert.
    ASSERT_TRUE(view->state().activeAlert);
    EXPECT_EQ(view->state().activeAlert->kind(), ContentAlert::Kind::deleteFolder);
    EXPECT_EQ(view->state().activeAlert->folder()->id, b.id);
}

// Tab reaches the list; its current row is worked from the keys as the pointer works a row, and
// the page follows the current row, since the list never scrolls by itself.
TEST_F(WorkspaceRowsWindowTest, TheKeyboardWorksTheCurrentRowAndThePageFollowsIt)
{
    const ShortcutFolder work = namedFolder(QStringLiteral("Work"), 0);
    QList<ShortcutBinding> shortcuts;
    for (int i = 0; i < 30; ++i)
        shortcuts << keyShortcut(i, QStringLiteral("Shortcut %1").arg(i));
    // The last shortcut goes into the folder, which leaves 29 beside it: row 0 is the folder and
    // the shortcuts start at row 1.
    shortcuts.last().folderID = work.id;
    ContentView& v = shown({work}, shortcuts);
    QSignalSpy editor(&v, &ContentView::editorRequested);
    // A widget gets the keyboard focus only in an active window, so the activation is awaited
    // before the list is focused.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    list().setFocus(Qt::TabFocusReason);
    ASSERT_EQ(list().currentIndex().row(), 0) << "the first row is current";
    // The current row's card is ringed along its top edge, whatever the row's kind.
    const auto currentRowRinged = [&] {
        QCoreApplication::processEvents();
        const QImage image = list().viewport()->grab().toImage();
        const QRect item = list().visualRect(list().currentIndex());
        const QColor ring = theme::buttonFocusRing(theme::ButtonRole::plain, false);
        int ringed = 0;
        for (int x = item.left() + 20; x < item.right() - 20; ++x) {
            const QColor c = image.pixelColor(x, item.top() + 1);
            ringed += std::abs(c.red() - ring.red()) < 30 && std::abs(c.green() - ring.green()) < 30
                && std::abs(c.blue() - ring.blue()) < 30;
        }
        // Nine tenths of the sampled edge must be close to the ring's colour. For an item 840 wide
        // the loop reads 799 pixels and more than 720 must match, which tolerates small gaps but
        // not a ring around something else.
        return ringed > (item.width() - 40) * 9 / 10;
    };
    EXPECT_TRUE(currentRowRinged()) << "a folder row";

    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_TRUE(currentRowRinged()) << "a shortcut row";
    // The id is noted before the toggle, so the later checks follow the binding and not its
    // position.
    const QUuid id = list().listModel().row(1).row.id;
    QTest::keyClick(&list(), Qt::Key_Space);
    desktop.settle();
    EXPECT_FALSE(controller->binding(id)->isEnabled);
    EXPECT_EQ(list().currentIndex().row(), 1) << "the toggled row stays current";
    EXPECT_EQ(QApplication::focusWidget(), &list()) << "the toggle took the focus away";
    EXPECT_TRUE(currentRowRinged()) << "the toggled row";
    QTest::keyClick(&list(), Qt::Key_Return);
    ASSERT_EQ(editor.count(), 1);
    EXPECT_EQ(editor[0][0].value<EditorRequest>().binding->id, id);
    // Shift+F10 is the usual keyboard way to a context menu. The menu shows up as the
    // application's active popup.
    QTest::keyClick(&list(), Qt::Key_F10, Qt::ShiftModifier);
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr) << "no actions menu";
    menu->close();

    // The last row comes into the page's sight.
    QTest::keyClick(&list(), Qt::Key_End);
    const int last = list().listModel().rowCount() - 1;
    ASSERT_EQ(list().currentIndex().row(), last);
    QScrollArea* page = nullptr;
    // Climbs from the list to the nearest enclosing scroll area. The walk ends with null when
    // there is none, which the assertion below catches.
    for (QWidget* w = list().parentWidget(); w && !page; w = w->parentWidget())
        page = qobject_cast<QScrollArea*>(w);
    ASSERT_NE(page, nullptr);
    const QRect item = list().visualRect(list().currentIndex());
    // The row's corner is mapped from the list's viewport into the page's, since it is the page
    // that scrolls. The whole card must then lie inside the page's visible rectangle.
    const QRect seen(list().viewport()->mapTo(page->viewport(), item.topLeft()),
        QSize(item.width(), list().cardHeight(last)));
    EXPECT_TRUE(page->viewport()->rect().contains(seen)) << "the current row is out of sight";

    // Home returns to row 0, the folder, and Return on a folder row opens it instead of asking for
    // the editor.
    QTest::keyClick(&list(), Qt::Key_Home);
    QTest::keyClick(&list(), Qt::Key_Return);
    EXPECT_EQ(v.state().currentFolderID, work.id);
    // The opened folder's rows are the list's now, and the keys go on from its first row.
    EXPECT_EQ(QApplication::focusWidget(), &list());
    EXPECT_EQ(list().currentIndex().row(), 0);
    QTest::keyClick(&list(), Qt::Key_Space);
    desktop.settle();
    EXPECT_FALSE(controller->binding(shortcuts.last().id)->isEnabled);
    EXPECT_EQ(QApplication::focusWidget(), &list()) << "the toggle in a folder took the focus away";
    EXPECT_EQ(list().currentIndex().row(), 0);
}

TEST_F(WorkspaceRowsWindowTest, AFolderRowOpensOnAClickAndCountsItsShortcuts)
{
    const ShortcutFolder work = namedFolder(QStringLiteral("Work"), 0);
    ShortcutBinding inside = keyShortcut(1, QStringLiteral("Inside"));
    inside.folderID = work.id;
    shown({work}, {inside});
    EXPECT_EQ(view->workspace()->listModel()->row(0).folder->subtitle(), QStringLiteral("1 Shortcut"));
    // One click is enough to open a folder, whereas a shortcut's editor takes a double-click.
    click(0, RowZone::tile);
    EXPECT_EQ(view->state().currentFolderID, work.id);
}

} // namespace
} // namespace tav::test

namespace tav::test {
namespace {

TEST_F(WorkspaceRowsWindowTest, TheBadgeShowsOnExactlyTheTriggeredRowAndLeavesAfterItsTime)
{
    setPermissions(true, true);
    const ShortcutBinding copy = keyShortcut(1, QStringLiteral("Copy"));
    const ShortcutBinding paste = keyShortcut(2, QStringLiteral("Paste"));
    shown({}, {copy, paste});
    WorkspaceListModel& model = *view->workspace()->listModel();
    QList<int> repainted;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
        [&](const QModelIndex& from, const QModelIndex& to) {
            // dataChanged covers an inclusive range, so it is spread into single rows. A refresh
            // of the whole list would be recorded as 0 and 1 and fail the comparison with one row.
            for (int row = from.row(); row <= to.row(); ++row)
                repainted.append(row);
        });

    engine->onBindingTriggered(paste.id);
    desktop.settle();
    EXPECT_EQ(model.lastTriggeredBindingID(), paste.id);
    // Only the triggered row is drawn again, not the list.
    EXPECT_EQ(repainted, QList<int>{rowOf(paste.id)});

    // The two steps bracket the badge's time: it is still there after 0.69 and gone after 0.71.
    desktop.advance(0.69);
    EXPECT_EQ(model.lastTriggeredBindingID(), paste.id);
    desktop.advance(0.02);
    EXPECT_EQ(model.lastTriggeredBindingID(), std::nullopt);
    // The same row appears twice, once for the badge's arrival and once for its removal.
    EXPECT_EQ(repainted, (QList<int>{rowOf(paste.id), rowOf(paste.id)}));
}

} // namespace
} // namespace tav::test
