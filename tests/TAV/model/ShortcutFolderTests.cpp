/*
 * Checks the rules of ShortcutFolder: which names and lists are valid, how folders are ordered,
 * and what equality and hashing compare. Most tests are tables whose label is printed on failure,
 * so a new rule usually means a new row. The small folder() helper builds values with a chosen id,
 * order and date, while numbered and broken lists come from the shared fixtures.
 */
#include "TAV/model/ShortcutFolder.h"

#include "fixtures/ShortcutFixtures.h"

#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>

using namespace tav;
using namespace tav::test;

namespace {

ShortcutFolder folder(
    const char* id, qint64 sortOrder, ReferenceDate createdAt, const QString& name = "Folder")
{
    // The parsed id is unwrapped without a check, so callers must pass text that parseUuid
    // accepts.
    return {parseUuid(QString::fromLatin1(id)).value(), name, sortOrder, createdAt, false};
}

} // namespace

TEST(ShortcutFolder, NameRuleTable)
{
    // Repeated 80 times this is 160 code units and still valid, so the limit of 80 counts whole
    // characters and not QString::size().
    const QString combiningE = QStringLiteral("e\u0301"); // one character, two code units
    const struct {
        const char* label;
        QString name;
        bool valid;
    } cases[] = {
        {"empty", "", false},
        {"spaces only", "   ", false},
        {"tabs and newlines only", "\t\n \r\n", false},
        {"line and ideographic separators only", QStringLiteral("\u2028\u3000\u00A0"), false},
        {"one character", "A", true},
        {"surrounding spaces", "  Work  ", true},
        {"80 characters", QString(80, 'x'), true},
        {"81 characters", QString(81, 'x'), false},
        {"80 characters between blanks", " \n" + QString(80, 'x') + "\t ", true},
        {"80 combined characters", combiningE.repeated(80), true},
        {"81 combined characters", combiningE.repeated(81), false},
    };
    // Blanks at both ends do not count towards the limit: the row with 80 letters between blanks
    // holds 84 code units and passes.
    for (const auto& c : cases)
        EXPECT_EQ(ShortcutFolder::isValidName(c.name), c.valid) << c.label;
}

TEST(ShortcutFolder, LayoutOrderBreaksTiesBySortOrderThenDateThenIdString)
{
    // The two ids differ in their first digit only, so "1..." sorts before "F...". Rows give the
    // winning folder the worse later keys: with sortOrder 0 against 1, folder a comes first
    // despite its later date 500 and higher id.
    const char* low = "10000000-0000-4000-8000-000000000000";
    const char* high = "F0000000-0000-4000-8000-000000000000";
    const struct {
        const char* label;
        ShortcutFolder a;
        ShortcutFolder b;
        bool aBeforeB;
        bool bBeforeA;
    } cases[] = {
        {"sortOrder beats date and id", folder(high, 0, 500), folder(low, 1, 100), true, false},
        {"date beats id", folder(high, 2, 100), folder(low, 2, 200), true, false},
        {"id string last", folder(low, 2, 100), folder(high, 2, 100), true, false},
        {"all equal: unordered", folder(low, 2, 100), folder(low, 2, 100, "Other"), false, false},
        // QUuid's own order compares the variant first and would put the second one first.
        {"string order, not QUuid order", folder("10000000-0000-4000-C000-000000000000", 0, 0),
            folder("20000000-0000-4000-8000-000000000000", 0, 0), true, false},
        {"negative sortOrder first", folder(high, -1, 900), folder(low, 0, 0), true, false},
    };
    for (const auto& c : cases) {
        // Both directions are asked because a sort needs a strict order: equal keys must give
        // false both ways, and the name is no key.
        EXPECT_EQ(ShortcutFolder::layoutOrder(c.a, c.b), c.aBeforeB) << c.label;
        EXPECT_EQ(ShortcutFolder::layoutOrder(c.b, c.a), c.bBeforeA) << c.label;
    }
}

TEST(ShortcutFolder, SortingWithLayoutOrderIsStable)
{
    const char* id = "AAAAAAAA-0000-4000-8000-000000000000";
    QList<ShortcutFolder> list = {
        folder(id, 1, 0, "B"), folder(id, 0, 0, "first"), folder(id, 1, 0, "C"), folder(id, 0, 0, "second")};
    // All four share id and date, and names are not compared, so only a stable sort keeps "first"
    // before "second" and "B" before "C".
    std::stable_sort(list.begin(), list.end(), ShortcutFolder::layoutOrder);
    QStringList names;
    for (const ShortcutFolder& f : list)
        names.append(f.name);
    EXPECT_EQ(names, QStringList({"first", "second", "B", "C"}));
}

TEST(ShortcutFolder, EqualityAndHashCoverTheDecodeFlag)
{
    ShortcutFolder a = numberedFolders(1).first();
    ShortcutFolder b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.decodingRequiresRepair = true;
    EXPECT_NE(a, b);
    // The set keeps both, since the decode flag alone makes them unequal.
    EXPECT_EQ(QSet<ShortcutFolder>({a, b}).size(), 2);

    ShortcutFolder renamed = a;
    renamed.name = a.name.toUpper();
    EXPECT_NE(a, renamed) << "names compare case-sensitively";

    // Zero and minus zero compare equal but differ in their bits. Equal folders must hash equally,
    // or a QSet could hold both, so the hash cannot use the raw bits of the date.
    ShortcutFolder positiveZero = a, negativeZero = a;
    positiveZero.createdAt = 0.0;
    negativeZero.createdAt = -0.0;
    EXPECT_EQ(positiveZero, negativeZero);
    EXPECT_EQ(qHash(positiveZero), qHash(negativeZero));
}

TEST(ShortcutFolder, ListRulesTable)
{
    QList<ShortcutFolder> untrimmed = numberedFolders(2);
    untrimmed[0].name = "  Work  ";
    QList<ShortcutFolder> flagged = numberedFolders(2);
    // The flag tells how a folder was read and has no say in whether the list is valid.
    flagged[1].decodingRequiresRepair = true;

    const struct {
        const char* label;
        QList<ShortcutFolder> folders;
    } valid[] = {
        {"empty", {}},
        {"numbered", numberedFolders(3)},
        {"untrimmed name", untrimmed},
        {"decode flag not examined", flagged},
    };
    for (const auto& c : valid)
        EXPECT_TRUE(ShortcutFolder::isValidList(c.folders)) << c.label;
    for (const LabelledFolders& c : brokenFolderLists())
        EXPECT_FALSE(ShortcutFolder::isValidList(c.folders)) << c.label;
}
