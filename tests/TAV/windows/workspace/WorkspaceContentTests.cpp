/*
 * Checks the plain functions that decide what the workspace shows: which body appears, in which
 * order rows are listed, how folders that share a name are numbered, and what the add menu says.
 * No window or controller is built; folders and shortcuts are made in memory, passed in, and the
 * answers compared as values. The two helpers give each item a fresh random id, so expectations
 * read their ids from the lists that were passed in.
 */
#include "TAV/windows/workspace/WorkspaceContent.h"

#include <gtest/gtest.h>

using namespace tav;

namespace {

ShortcutFolder folderNamed(const char* name, qint64 order)
{
    // The order fills the fourth member too, as a double, so folders made with different orders
    // differ in both.
    return {QUuid::createUuid(), QString::fromUtf8(name), order, double(order), false};
}

ShortcutBinding shortcutNamed(const char* name)
{
    ShortcutBinding b;
    b.id = QUuid::createUuid();
    b.name = QString::fromUtf8(name);
    return b;
}

} // namespace

TEST(WorkspaceContent, TheBodyFollowsTheOpenFolderAndWhatItHolds)
{
    using B = WorkspaceBody;
    // Inside a folder the folder count has no say: three folders and no shortcuts still give the
    // folder's empty state.
    const struct {
        bool atRoot;
        qsizetype folders, shown;
        WorkspaceBody body;
    } cases[] = {
        {true, 0, 0, B::rootEmptyState},
        {true, 1, 0, B::list}, // folders alone make a list, not an empty state
        {true, 0, 2, B::list},
        {false, 3, 0, B::folderEmptyState},
        {false, 0, 1, B::list},
    };
    for (const auto& c : cases)
        EXPECT_EQ(workspaceBody(c.atRoot, c.folders, c.shown), c.body)
            << c.atRoot << ' ' << c.folders << ' ' << c.shown;
}

TEST(WorkspaceContent, FoldersComeFirstAndOnlyAtTheRoot)
{
    // Both lists run against the alphabet, so a sort by name would swap them; the rows must keep
    // the order they are given.
    const QList<ShortcutFolder> folders = {folderNamed("B", 0), folderNamed("A", 1)};
    const QList<ShortcutBinding> shown = {shortcutNamed("Second"), shortcutNamed("First")};
    using K = WorkspaceRow::Kind;
    EXPECT_EQ(workspaceRows(true, folders, shown),
        (QList<WorkspaceRow>{{K::folder, folders[0].id}, {K::folder, folders[1].id},
            {K::shortcut, shown[0].id}, {K::shortcut, shown[1].id}}));
    EXPECT_EQ(workspaceRows(false, folders, shown),
        (QList<WorkspaceRow>{{K::shortcut, shown[0].id}, {K::shortcut, shown[1].id}}));
}

TEST(WorkspaceContent, FoldersThatShareANameIgnoringCaseAreNumbered)
{
    // The numbering counts namesakes, not list positions: "WORK" is fifth in the list but third of
    // the three that match.
    const QList<ShortcutFolder> folders = {folderNamed("Work", 0), folderNamed("Wörk", 1),
        folderNamed("work", 2), folderNamed("Home", 3), folderNamed("WORK", 4), folderNamed(" Work", 5)};
    EXPECT_TRUE(folderNamesMatch(QStringLiteral("Work"), QStringLiteral("work")));
    EXPECT_FALSE(folderNamesMatch(QStringLiteral("Wörk"), QStringLiteral("Work")));
    EXPECT_FALSE(folderNamesMatch(QStringLiteral(" Work"), QStringLiteral("Work"))); // no trimming
    const struct {
        qsizetype folder;
        const char* title;
    } cases[] = {
        {0, "Work (1 of 3)"},
        {1, "Wörk"},
        {2, "work (2 of 3)"},
        {3, "Home"},
        {4, "WORK (3 of 3)"},
        {5, " Work"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folderMenuTitle(folders[c.folder], folders), QString::fromUtf8(c.title));
    // A folder that is not in the list has no place among them.
    EXPECT_EQ(duplicateNameInfo(folderNamed("Work", 9), folders), std::nullopt);
}

TEST(WorkspaceContent, TheAddMenuSaysWhereTheShortcutGoes)
{
    // The name holds markup and an ampersand, which must reach the accessible name unchanged.
    const ShortcutFolder work = folderNamed("<b>R&D</b>", 0);
    EXPECT_EQ(WorkspaceText::addMenuToolTip(true), QStringLiteral("Add a shortcut or folder"));
    EXPECT_EQ(WorkspaceText::addMenuToolTip(false), QStringLiteral("Add a shortcut to this folder"));
    EXPECT_EQ(WorkspaceText::addMenuAccessibleName(true, work), QStringLiteral("Add shortcut or folder"));
    EXPECT_EQ(
        WorkspaceText::addMenuAccessibleName(false, work), QStringLiteral("Add shortcut to <b>R&D</b>"));
    // An open folder id that names no folder any more.
    EXPECT_EQ(WorkspaceText::addMenuAccessibleName(false, std::nullopt),
        QStringLiteral("Add shortcut to current folder"));
}
