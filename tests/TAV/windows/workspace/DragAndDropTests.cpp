// The workspace's drag and drop as plain values: the payload, the press
// tracker, the insertion edges, and the drop targets' tests, marks and
// operations over fake controller answers.

#include "TAV/windows/workspace/DragAndDrop.h"

#include <gtest/gtest.h>

namespace tav::test {
namespace {

// The ids are random for each run, so nothing may depend on their values or sort order; the lists
// below fix the order of rows.
const QUuid a = QUuid::createUuid();
const QUuid b = QUuid::createUuid();
const QUuid c = QUuid::createUuid();
const QUuid folderX = QUuid::createUuid();
const QUuid folderY = QUuid::createUuid();

TEST(DragAndDrop, TheTypesAndThePayload)
{
    EXPECT_EQ(DragTypes::shortcutBinding(), QStringLiteral("application/x-org.tavimo.tav.shortcut-binding"));
    EXPECT_EQ(DragTypes::shortcutFolder(), QStringLiteral("application/x-org.tavimo.tav.shortcut-folder"));
    const QUuid id = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    // The payload is the id in upper case without its braces, which takes the 38 characters of the
    // braced form down to 36.
    EXPECT_EQ(dragPayload(id), QByteArray("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    EXPECT_EQ(dragPayload(id).size(), 36);
}

TEST(DragAndDrop, TheTrackerStartsOnceAtThreePixelsAndBalancesTheCursor)
{
    using Cursor = DragPressTracker::Cursor;
    DragPressTracker tracker;
    EXPECT_FALSE(tracker.move({10, 10})) << "no press, no drag";
    EXPECT_EQ(tracker.press({10, 10}), Cursor::push);
    // 2.9 pixels along one axis stays under the threshold, and the next line tries the same
    // vertically.
    EXPECT_FALSE(tracker.move({12.9, 10}));
    EXPECT_FALSE(tracker.move({10, 7.1}));
    // The distance is measured in a straight line: 2 across and 2 down give √8, about 2.83,
    // although the two offsets add up to 4.
    EXPECT_FALSE(tracker.move({12, 12})) << "2.83 pixels away";
    // Exactly 3 pixels from the press is enough, so the threshold itself counts as a drag.
    EXPECT_TRUE(tracker.move({13, 10}));
    EXPECT_FALSE(tracker.move({30, 30})) << "once per press";
    EXPECT_EQ(tracker.reset(), Cursor::pop);
    EXPECT_EQ(tracker.reset(), Cursor::keep) << "popped exactly once";

    // A press released before the threshold.
    EXPECT_EQ(tracker.press({0, 0}), Cursor::push);
    EXPECT_EQ(tracker.press({0, 0}), Cursor::keep) << "a second press pushes nothing more";
    EXPECT_EQ(tracker.reset(), Cursor::pop);
    EXPECT_FALSE(tracker.pressPosition());
    EXPECT_FALSE(tracker.draggingStarted());
    // The point lies about 7 pixels from the last press, but reset has forgotten that press, so no
    // drag can start.
    EXPECT_FALSE(tracker.move({5, 5}));
}

// The edge depends on the order in the list: a row dragged from above its target lands below it,
// and one from below lands above it. With a at index 0 and c at index 2, dragging a onto c marks
// the bottom of c. A dragged id that isn't in the list has no position to compare and gives no
// edge.
TEST(DragAndDrop, InsertionEdges)
{
    const QList<QUuid> list = {a, b, c};
    struct Case {
        const char* label;
        std::optional<QUuid> dragged;
        std::optional<QUuid> target;
        QUuid row;
        std::optional<InsertionEdge> edge;
    };
    const Case cases[] = {
        {"down onto the target: below", a, c, c, InsertionEdge::bottom},
        {"up onto the target: above", c, a, a, InsertionEdge::top},
        {"next row down", a, b, b, InsertionEdge::bottom},
        {"another row than the target", a, c, b, std::nullopt},
        {"no drag", std::nullopt, c, c, std::nullopt},
        {"onto itself", c, c, c, std::nullopt},
        {"dragged from another list", QUuid::createUuid(), c, c, std::nullopt},
    };
    for (const Case& k : cases) {
        ContentViewState shortcuts;
        shortcuts.draggedBindingID = k.dragged;
        shortcuts.dropTargetBindingID = k.target;
        EXPECT_EQ(shortcutInsertionEdge(shortcuts, k.row, list), k.edge) << k.label;
        // Shortcut and folder drags use separate fields of the state, so a shortcut drag must not
        // mark a folder row even when the ids and the list are the same.
        EXPECT_EQ(folderInsertionEdge(shortcuts, k.row, list), std::nullopt) << k.label;
        ContentViewState folders;
        folders.draggedFolderID = k.dragged;
        folders.dropTargetFolderID = k.target;
        EXPECT_EQ(folderInsertionEdge(folders, k.row, list), k.edge) << k.label;
        // insertionMark takes no row and finds the target by itself, so it can be compared only
        // where the row is the target. For a dragged onto c and row b, the row has no edge, yet
        // the mark would rightly name c.
        if (k.row == k.target) {
            EXPECT_EQ(insertionMark(folders, {}, list),
                k.edge ? std::optional(InsertionMark{k.row, *k.edge}) : std::nullopt)
                << k.label;
        }
    }
}

TEST(DragAndDrop, TheInsertionCapsuleSitsSixOutsideTheCardsEdge)
{
    // The capsule is 3 high and inset by 5 at both sides: x is 10 + 5 and the width 600 - 10. Its
    // far edge lies 6 beyond the card: at the top it starts at 100 - 6 = 94, and at the bottom it
    // runs from 167 to 170, with the card ending at 164.
    const QRectF card(10, 100, 600, 64);
    EXPECT_EQ(insertionCapsuleRect(card, InsertionEdge::top), QRectF(15, 94, 590, 3));
    EXPECT_EQ(insertionCapsuleRect(card, InsertionEdge::bottom), QRectF(15, 167, 590, 3));
}

// What the fake controller answered and was asked to do.
struct FakeController {
    bool canMoveShortcut = true;
    bool canMoveFolder = true;
    bool commits = true;
    QStringList calls;

    // Turns ids into the short names used in the call log. No id means the root, and an id made up
    // inside a test shows as "?".
    static QString name(const std::optional<QUuid>& id)
    {
        if (!id)
            return QStringLiteral("root");
        for (const auto& [known, text] : {std::pair{a, "a"}, {b, "b"}, {c, "c"}, {folderX, "X"}, {folderY, "Y"}})
            if (*id == known)
                return QString::fromLatin1(text);
        return QStringLiteral("?");
    }

    // The functions are given by position, so their order must match the fields of DropActions.
    // They capture this: the controller must outlive the result, and a flag changed later affects
    // actions already handed out. The two permission questions aren't logged, so calls holds
    // operations alone.
    DropActions actions()
    {
        return {
            [this](const QUuid&, const std::optional<QUuid>&) { return canMoveShortcut; },
            [this](const QUuid& id, const std::optional<QUuid>& to) {
                calls << QStringLiteral("moveShortcut(%1, %2)").arg(name(id), name(to));
                return commits;
            },
            [this](const QUuid& id, const QUuid& to) {
                calls << QStringLiteral("reorderShortcut(%1, %2)").arg(name(id), name(to));
                return commits;
            },
            [this](const QUuid&, const QUuid&) { return canMoveFolder; },
            [this](const QUuid& id, const QUuid& to) {
                calls << QStringLiteral("reorderFolders(%1, %2)").arg(name(id), name(to));
                return commits;
            },
        };
    }
};

TEST(DragAndDrop, DropRules)
{
    using Kind = DropTarget::Kind;
    // The third value is the list as the target shows it, which decides whether a dragged row
    // belongs there.
    const DropTarget rowC{Kind::shortcutRow, c, {a, b, c}};
    const DropTarget rowA{Kind::shortcutRow, a, {a, b, c}};
    const DropTarget folderRowY{Kind::folderRow, folderY, {folderX, folderY}};
    const DropTarget folderRowX{Kind::folderRow, folderX, {folderX, folderY}};
    const DropTarget root{Kind::rootDestination, {}, {}};
    // The first flag says that the drag carries a shortcut, the second that it carries a folder.
    const DragKinds shortcut{true, false};
    const DragKinds folder{false, true};
    const DragKinds both{true, true};

    // The marks a target sets on entry; every other mark stays as it was.
    struct Marks {
        std::optional<QUuid> bindingTarget;
        std::optional<QUuid> folderTarget;
        std::optional<QUuid> destination;
        bool root = false;
    };
    // The two canMove values are the answers the controller will give, and an empty drop means
    // that no operation may be called.
    struct Case {
        const char* label;
        DropTarget target;
        DragKinds kinds;
        std::optional<QUuid> draggedBinding;
        std::optional<QUuid> draggedFolder;
        bool canMoveShortcut;
        bool canMoveFolder;
        bool accepts;
        Marks entered;
        QString drop;
    };
    // Acceptance needs several things to agree: a type the target takes, a dragged id of that kind
    // in the state, and the controller's consent or a place in the target's list. A folder the
    // list doesn't show is refused although canMoveFolder is true, and a shortcut already in the
    // folder is refused because canMoveShortcut is false.
    const Case cases[] = {
        {"a shortcut down onto a row of its list", rowC, shortcut, a, {}, true, true, true, {c, {}, {}, false},
            "reorderShortcut(a, c)"},
        {"a shortcut onto its own row", rowA, shortcut, a, {}, true, true, false, {}, ""},
        {"a shortcut of another list", rowC, shortcut, QUuid::createUuid(), {}, true, true, false, {}, ""},
        {"a folder onto a shortcut row", rowC, folder, {}, folderX, true, true, false, {}, ""},
        {"our type but no drag of ours", rowC, shortcut, {}, {}, true, true, false, {}, ""},
        {"the marks say shortcut, the drag carries none", rowC, folder, a, {}, true, true, false, {}, ""},
        {"a shortcut into a folder", folderRowY, shortcut, a, {}, true, true, true, {{}, {}, folderY, false},
            "moveShortcut(a, Y)"},
        {"a shortcut into the folder it is in", folderRowY, shortcut, a, {}, false, true, false, {}, ""},
        {"a folder onto another", folderRowY, folder, {}, folderX, true, true, true, {{}, folderY, {}, false},
            "reorderFolders(X, Y)"},
        {"a folder onto itself", folderRowX, folder, {}, folderX, true, false, false, {}, ""},
        {"a folder the list does not show", folderRowY, folder, {}, QUuid::createUuid(), true, true, false, {}, ""},
        {"a shortcut type first on a folder row", folderRowY, both, a, {}, true, true, true,
            {{}, {}, folderY, false}, "moveShortcut(a, Y)"},
        {"a shortcut to the root", root, shortcut, b, {}, true, true, true, {{}, {}, {}, true},
            "moveShortcut(b, root)"},
        {"a shortcut already at the root", root, shortcut, b, {}, false, true, false, {}, ""},
        {"a folder onto the breadcrumb", root, folder, {}, folderX, true, true, false, {}, ""},
    };
    for (const Case& k : cases) {
        // A new controller for each case keeps the call log to this case's operations.
        FakeController controller{k.canMoveShortcut, k.canMoveFolder, true, {}};
        const DropActions actions = controller.actions();
        ContentViewState state;
        state.draggedBindingID = k.draggedBinding;
        state.draggedFolderID = k.draggedFolder;
        EXPECT_EQ(validateDrop(k.target, k.kinds, state, actions), k.accepts) << k.label;

        // Also called for targets that refuse the drop; their expected marks are empty, so
        // entering them must leave no highlight.
        dropEntered(k.target, k.kinds, state, actions);
        EXPECT_EQ(state.dropTargetBindingID, k.entered.bindingTarget) << k.label;
        EXPECT_EQ(state.dropTargetFolderID, k.entered.folderTarget) << k.label;
        EXPECT_EQ(state.shortcutFolderDestinationID, k.entered.destination) << k.label;
        EXPECT_EQ(state.rootShortcutDestinationTargeted, k.entered.root) << k.label;
        EXPECT_TRUE(controller.calls.isEmpty()) << k.label << ": hovering commits nothing";

        // The drop works on a copy, because it clears the state and the exit check below needs the
        // marks as they were on entry.
        ContentViewState dropped = state;
        EXPECT_EQ(performDrop(k.target, k.kinds, dropped, actions), k.accepts) << k.label;
        EXPECT_EQ(controller.calls.join(QLatin1Char(';')), k.drop) << k.label;
        ContentViewState cleared;
        // The comparison with a default state covers the dragged ids too, so a drop ends the whole
        // drag even when it was refused.
        EXPECT_EQ(dropped, cleared) << k.label << ": every drop ends with no marks";

        // The exit clears what the entry set.
        dropExited(k.target, state);
        EXPECT_EQ(state.dropTargetBindingID, std::nullopt) << k.label;
        EXPECT_EQ(state.dropTargetFolderID, std::nullopt) << k.label;
        EXPECT_EQ(state.shortcutFolderDestinationID, std::nullopt) << k.label;
        EXPECT_FALSE(state.rootShortcutDestinationTargeted) << k.label;
    }
}

TEST(DragAndDrop, AMarkSurvivesALateExitOfAnotherTargetAndARefusedDropStillClears)
{
    FakeController controller;
    const DropActions actions = controller.actions();
    const DropTarget rowB{DropTarget::Kind::shortcutRow, b, {a, b, c}};
    const DropTarget rowC{DropTarget::Kind::shortcutRow, c, {a, b, c}};
    const DropTarget folderRowX{DropTarget::Kind::folderRow, folderX, {folderX, folderY}};
    ContentViewState state;
    state.draggedBindingID = a;
    dropEntered(rowB, {true, false}, state, actions);
    dropEntered(rowC, {true, false}, state, actions);
    // Row B's exit arrives after row C was entered. An exit may clear a mark only if it still
    // belongs to that target, otherwise the highlight on c would vanish while the pointer is over
    // it.
    dropExited(rowB, state);
    EXPECT_EQ(state.dropTargetBindingID, c);
    // Entering a folder row takes the row mark over.
    dropEntered(folderRowX, {true, false}, state, actions);
    EXPECT_EQ(state.dropTargetBindingID, std::nullopt);
    EXPECT_EQ(state.shortcutFolderDestinationID, folderX);
    // The same rule holds between kinds of target: the late exit of a shortcut row leaves the
    // folder's destination mark in place.
    dropExited(rowC, state);
    EXPECT_EQ(state.shortcutFolderDestinationID, folderX);

    // The actions made earlier read this flag through the controller, so they needn't be built
    // again.
    controller.commits = false;
    // The drop is valid and the move is attempted once, but the result is the controller's own
    // answer, so a move that doesn't commit returns false.
    EXPECT_FALSE(performDrop(folderRowX, {true, false}, state, actions));
    EXPECT_EQ(controller.calls, QStringList{QStringLiteral("moveShortcut(a, X)")});
    EXPECT_EQ(state, ContentViewState{});
}

} // namespace
} // namespace tav::test
