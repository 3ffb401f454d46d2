// The decisions of the workspace rows as tables: what a shortcut row and a folder
// row read, how a row lays out at a width, how chips fit, and the items and
// enabled states of the row menus.

#include "TAV/windows/look/KeySymbolText.h"
#include "TAV/windows/workspace/WorkspaceRows.h"
#include "fixtures/ShortcutFixtures.h"
#include "platform/KeyCodes.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace tav::test {
namespace {

// Two fields make a hold shortcut: the mode selects it and the duration, in seconds, supplies the
// number that the badge and the description show.
ShortcutBinding holdShortcut(double seconds)
{
    ShortcutBinding b = makeKeyBinding();
    b.activationMode = ShortcutActivationMode::holdToTrigger;
    b.holdDuration = seconds;
    return b;
}

// Whether there is a Hyper key depends on `keys`: with the section key among them the shortcut has
// a Hyper output, without it there is none. The stored action is the same either way, which lets a
// test tell it apart from the Hyper output.
ShortcutBinding hyperShortcut(const QList<qint64>& keys)
{
    ShortcutBinding b = makeBinding(ShortcutTrigger::keyboard(keys, ShortcutModifiers{}),
        ShortcutAction::keyboard(11, ShortcutModifiers::command));
    b.triggerInterpretation = ShortcutTriggerInterpretation::sectionAsHyper();
    return b;
}

TEST(WorkspaceRowsTest, ShortcutRowValuesOfRepresentativeShortcuts)
{
    // These two start from the plain chord and change one field each, so any difference from the
    // first case comes from that field.
    ShortcutBinding paused = makeKeyBinding();
    paused.isEnabled = false;
    ShortcutBinding unsupported = makeKeyBinding();
    unsupported.trigger.kind = ShortcutTrigger::Kind::unsupported;
    struct Case {
        const char* label;
        ShortcutBinding binding;
        QString symbol;
        // The widest the trigger chip may become: 118 as a rule, 138 for a scroll and 174 with the
        // section key as Hyper, whether or not the keys contain it.
        qreal triggerMaximum;
        // No hold means no badge at all, which is not the same as an empty text.
        std::optional<QString> holdBadge;
        QString activation;
        std::optional<QString> action; // absent: the action's own text
        qreal opacity;
    };
    const Case cases[] = {
        {"chord", makeKeyBinding(), "keyboard.fill", 118, std::nullopt, "Normal press", std::nullopt, 1},
        {"mouse button with a modifier",
            makeBinding(ShortcutTrigger::mouse(3, ShortcutModifiers::option), ShortcutAction::keyboard(1, {})),
            "computermouse.fill", 118, std::nullopt, "Normal press", std::nullopt, 1},
        {"scroll",
            makeBinding(ShortcutTrigger::scroll(ShortcutTrigger::ScrollDirection::down, ShortcutModifiers::command),
                ShortcutAction::keyboard(1, {})),
            "scroll", 138, std::nullopt, "Normal press", std::nullopt, 1},
        {"modifiers only",
            makeBinding(ShortcutTrigger::modifiersOnly(ShortcutModifiers::command), ShortcutAction::keyboard(1, {})),
            "command", 118, std::nullopt, "Normal press", std::nullopt, 1},
        {"hold 1.5 s", holdShortcut(1.5), "keyboard.fill", 118, QStringLiteral("Hold 1.5s"),
            "Hold for 1.5s, then release", std::nullopt, 1},
        {"§ as Hyper with a Hyper key", hyperShortcut({platform::KeyCodes::section, 0}), "keyboard.fill", 174,
            std::nullopt, "Normal press", std::nullopt, 1},
        {"§ as Hyper without one", hyperShortcut({0, 1}), "keyboard.fill", 174, std::nullopt, "Normal press",
            QStringLiteral("Not set"), 1},
        {"paused", paused, "keyboard.fill", 118, std::nullopt, "Normal press", std::nullopt, 0.62},
        {"unsupported trigger", unsupported, "questionmark.circle", 118, std::nullopt, "Normal press", std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The row's texts, symbol and opacity are all derived from the binding alone; neither a
        // widget nor a folder list is needed.
        const ShortcutRowValue v = shortcutRowValue(c.binding);
        EXPECT_EQ(v.kindSymbol, c.symbol);
        EXPECT_EQ(v.triggerMaximumWidth, c.triggerMaximum);
        EXPECT_EQ(v.holdBadge, c.holdBadge);
        EXPECT_EQ(v.activationDescription, c.activation);
        EXPECT_DOUBLE_EQ(v.opacity(), c.opacity);
        if (c.action) {
            EXPECT_EQ(v.actionText, *c.action);
        }
        // The chip has something to say in each case, the unsupported trigger and the missing
        // Hyper output included.
        EXPECT_FALSE(v.actionText.isEmpty());
        // The tool tip and the accessible text are put together from the row's other values, so
        // they cannot drift from what the row shows.
        EXPECT_EQ(v.triggerToolTip(), QStringLiteral("Trigger: ") + v.triggerText);
        EXPECT_EQ(v.kindLineAccessibleText(), v.kindLabel + QStringLiteral(", ") + c.activation);
    }
    const ShortcutRowValue hold = shortcutRowValue(holdShortcut(1.5));
    EXPECT_EQ(hold.kindLabel, QStringLiteral("Keyboard"));
    // With a Hyper key the action chip reads the Hyper output, not the stored action.
    const ShortcutBinding hyper = hyperShortcut({platform::KeyCodes::section, 0});
    // Stops the test here if there is no Hyper output, as the comparisons below would then say
    // nothing about it.
    ASSERT_TRUE(hyper.hyperOutputAction());
    EXPECT_EQ(shortcutRowValue(hyper).actionText, shortcutActionText(hyper));
    // Equality alone would also hold if both sides read "Not set", so that is ruled out
    // separately.
    EXPECT_NE(shortcutActionText(hyper), QStringLiteral("Not set"));
}

TEST(WorkspaceRowsTest, ScopeChipWithoutCacheAndTextFromDataOnOneLine)
{
    // A null cache must do: one application gives the name stored in the scope, several give their
    // count, so the chip needs no lookup.
    const struct {
        const char* label;
        ShortcutApplicationScope scope;
        QString chip;
    } cases[] = {
        {"all", ShortcutApplicationScope::all(), "All Apps"},
        {"one", ShortcutApplicationScope::specific({{"com.example.a", "Alpha"}}), "Alpha"},
        {"three", appsScope(3), "3 Apps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(scopeChipText(c.scope, nullptr), c.chip);
    }
    // The tab and the line break each become a space, so text from data cannot make a row taller.
    EXPECT_EQ(singleLineText(QStringLiteral("a\tb\nc")), QStringLiteral("a b c"));
    // Qt menus read a single ampersand as the mark of a shortcut letter, so it is doubled; the
    // angle brackets stay as they are.
    EXPECT_EQ(menuItemText(QStringLiteral("R&D\n<b>")), QStringLiteral("R&&D <b>"));
}

TEST(WorkspaceRowsTest, ChipsShrinkBeforeTheyElideInTheMiddle)
{
    const QString shortText = QStringLiteral("⌘A");
    // Text that fits is returned whole at the full 10 pixels.
    EXPECT_EQ(fitChipText(shortText, 118), (ChipFit{shortText, 10}));
    // Just too wide at full size: smaller, still whole.
    QString text = QStringLiteral("M");
    // The chip's sides take 18, which leaves 82 of 100 for text. The loop stops at the last length
    // that fits and the line after it adds one letter too many: if a letter were 8 wide, ten would
    // make 80 and the eleventh 88. Measuring instead of fixing a length keeps this true for any
    // font.
    while (QFontMetricsF(chipFont(10)).horizontalAdvance(text + QLatin1Char('M')) <= 100 - 18)
        text += QLatin1Char('M');
    text += QLatin1Char('M');
    const ChipFit shrunk = fitChipText(text, 100);
    EXPECT_EQ(shrunk.text, text);
    EXPECT_LT(shrunk.pixelSize, 10);
    EXPECT_GE(shrunk.pixelSize, 8); // never below 0.72 of 10 pixels
    // Three times the text is too wide even at the smallest size, so shrinking is used up before
    // anything is cut.
    const ChipFit elided = fitChipText(text.repeated(3) + QStringLiteral("END"), 100);
    // 0.72 of 10 is 7.2, and the smallest whole size not below that is 8.
    EXPECT_EQ(elided.pixelSize, 8);
    EXPECT_TRUE(elided.text.contains(QChar(0x2026)));
    EXPECT_TRUE(elided.text.endsWith(QStringLiteral("END"))); // the middle goes, both ends stay

    // Key symbols come from a wider face than the chip's: a chip measures its text as it draws it.
    const QString symbols = QStringLiteral("⌃⌥⇧⌘⌫ + Mouse Button 6");
    // The narrowest chip leaves 22 pixels for the text. The advance is taken with the same
    // function that accounts for the symbols' own face, since plain metrics of the chip font would
    // come out too small.
    for (qreal width = 40; width <= 240; width += 5) {
        SCOPED_TRACE(width);
        const ChipFit fit = fitChipText(symbols, width);
        EXPECT_LE(theme::runsAdvance(fit.text, chipFont(fit.pixelSize)), width - 18);
    }
}

TEST(WorkspaceRowsTest, RowLayoutAtItsWidths)
{
    for (const qreal width : {480.0, 620.0, 760.0, 1100.0}) {
        SCOPED_TRACE(width);
        const ShortcutRowLayout l = shortcutRowLayout(width, triggerChipBounds(118));
        EXPECT_EQ(l.handle.size(), QSizeF(22, 40));
        EXPECT_EQ(l.tile.size(), QSizeF(44, 44));
        EXPECT_EQ(l.menu.size(), QSizeF(28, 28));
        // The menu button hangs on the right edge: at a width of 480 it ends at 465, and it moves
        // along one to one as the row widens.
        EXPECT_DOUBLE_EQ(l.menu.right(), width - 12 - 3);
        // The identity block stays within its bounds; the chips within theirs and between it and the controls.
        const qreal identity = l.title.right() - l.tile.left();
        // The block runs from the left of the tile to the right of the title. It stays from 174 to
        // 240, so neither a narrow row squeezes the title away nor a wide one stretches it without
        // end.
        EXPECT_GE(identity, 174);
        EXPECT_LE(identity, 240);
        EXPECT_GE(l.triggerChip.width(), 50);
        EXPECT_LE(l.triggerChip.width(), 118);
        EXPECT_GE(l.scopeChip.width(), 62);
        EXPECT_LE(l.scopeChip.width(), 148);
        EXPECT_GE(l.actionChip.width(), 68);
        EXPECT_LE(l.actionChip.width(), 178);
        EXPECT_GE(l.triggerChip.left(), l.title.right());
        // The order against the switch is asked for from 620 up. At 480 the smallest widths alone,
        // 174 for the identity block and 50, 62 and 68 for the chips, already take 354.
        if (width >= 620) {
            EXPECT_LE(l.actionChip.right(), l.switchFace.left());
        }
        // Strictly less: neighbouring chips keep a gap and do not merely avoid overlapping.
        EXPECT_LT(l.triggerChip.right(), l.scopeChip.left());
        EXPECT_LT(l.scopeChip.right(), l.actionChip.left());
    }
    // A wide row gives the chips their maximums and widens the identity block.
    const ShortcutRowLayout wide = shortcutRowLayout(1100, triggerChipBounds(174));
    // Here the chips must reach their limits exactly, not just stay under them. The trigger's
    // limit is the 174 passed in as its bounds.
    EXPECT_EQ(wide.triggerChip.width(), 174);
    EXPECT_EQ(wide.actionChip.width(), 178);
    EXPECT_EQ(wide.title.right() - wide.tile.left(), 240);
    const ShortcutRowLayout l = shortcutRowLayout(700, triggerChipBounds(118));
    // The controls lie on the card, so a point on one must answer with that control and not with
    // the card beneath.
    EXPECT_EQ(shortcutRowZone(l, l.switchFace.center()), RowZone::switchFace);
    EXPECT_EQ(shortcutRowZone(l, l.menu.center()), RowZone::menu);
    EXPECT_EQ(shortcutRowZone(l, l.handle.center()), RowZone::handle);
    EXPECT_EQ(shortcutRowZone(l, l.scopeChip.center()), RowZone::scopeChip);
    // Near the corner no control is in the way, so the card itself answers. Two pixels below its
    // bottom edge there is no zone, although the point may still belong to the row.
    EXPECT_EQ(shortcutRowZone(l, QPointF(3, 3)), RowZone::card);
    EXPECT_EQ(shortcutRowZone(l, QPointF(3, l.card.bottom() + 2)), RowZone::none);
}

TEST(WorkspaceRowsTest, ShortcutToolTipsByZone)
{
    const ShortcutRowValue v = shortcutRowValue(holdShortcut(1.5));
    int scopeAsked = 0;
    // The scope's text comes through a callback that counts its calls, so the test can tell when
    // it is asked for.
    const auto scope = [&] {
        ++scopeAsked;
        return QStringLiteral("Works in all applications");
    };
    EXPECT_EQ(shortcutRowToolTip(v, RowZone::kindLine, scope), QStringLiteral("Hold for 1.5s, then release"));
    EXPECT_EQ(shortcutRowToolTip(v, RowZone::handle, scope), QStringLiteral("Drag to reorder"));
    EXPECT_EQ(shortcutRowToolTip(v, RowZone::menu, scope), QStringLiteral("Shortcut actions"));
    EXPECT_EQ(shortcutRowToolTip(v, RowZone::actionChip, scope), QStringLiteral("Action: ") + v.actionText);
    EXPECT_EQ(scopeAsked, 0); // the scope's applications are looked up over its chip only
    EXPECT_EQ(shortcutRowToolTip(v, RowZone::scopeChip, scope), QStringLiteral("Works in all applications"));
    EXPECT_EQ(scopeAsked, 1);
    // The switch has no tip of its own, and the empty answer means that none is shown.
    EXPECT_EQ(shortcutRowToolTip(v, RowZone::switchFace, scope), QString());
}

TEST(WorkspaceRowsTest, FolderRowsCountAndNumberSharedNames)
{
    // "Work" and "work" share a name and "Wörk" does not, so the first two are numbered out of 2
    // although the list holds three folders.
    const ShortcutFolder work{QUuid::createUuid(), "Work", 0, 1, false};
    const ShortcutFolder lower{QUuid::createUuid(), "work", 1, 2, false};
    const ShortcutFolder umlaut{QUuid::createUuid(), "Wörk", 2, 3, false};
    const QList<ShortcutFolder> folders{work, lower, umlaut};
    // The counts 0, 1 and 2 cover the wording: only 1 takes the singular. The number is joined to
    // the visible subtitle with a dot, while the accessible label spells the duplicate out in
    // words.
    const struct {
        const char* label;
        ShortcutFolder folder;
        qsizetype count;
        QString subtitle;
        QString accessible;
    } cases[] = {
        {"first of two", work, 0, "0 Shortcuts • Folder 1 of 2",
            "Folder Work, 0 Shortcuts, duplicate name folder 1 of 2"},
        {"second of two", lower, 1, "1 Shortcut • Folder 2 of 2",
            "Folder work, 1 Shortcut, duplicate name folder 2 of 2"},
        {"diacritics count as other names", umlaut, 2, "2 Shortcuts", "Folder Wörk, 2 Shortcuts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const FolderRowValue v = folderRowValue(c.folder, folders, c.count);
        EXPECT_EQ(v.subtitle(), c.subtitle);
        EXPECT_EQ(v.accessibleLabel(), c.accessible);
    }
    // The tip over the name gives the bare name, without count or number.
    EXPECT_EQ(folderRowToolTip(folderRowValue(work, folders, 0), RowZone::folderName), QStringLiteral("Work"));
    EXPECT_EQ(FolderRowText::destinationSubtitle(QStringLiteral("Work")), QStringLiteral("Move to Work"));
}

TEST(WorkspaceRowsTest, AFolderRowGrowsWithItsWrappedNameUpToTwoLines)
{
    const qreal one = folderRowLayout(600, QStringLiteral("Work")).card.height();
    // Thirty letters, a space and twenty-nine more: 60 characters with one place to break, so the
    // name wraps at the space.
    const qreal two = folderRowLayout(600, QString(60, QLatin1Char('w')).replace(30, 1, QLatin1Char(' '))).card.height();
    // A thousand characters would need far more lines, yet the height must equal that of the
    // two-line name.
    const qreal many = folderRowLayout(600, QStringLiteral("word ").repeated(200)).card.height();
    // A single line is lower than the 44-pixel tile, so the tile sets the height: 68 with 12 above
    // and below.
    EXPECT_EQ(one, 12 + 44 + 12);
    EXPECT_GT(two, one);
    EXPECT_EQ(many, two);
}

// Flattens a menu to strings so that a whole menu compares in one line: a divider becomes a dash
// and a submenu lists its children in brackets. Enabled and destructive flags are not included and
// need checks of their own.
QStringList titles(const QList<RowMenuItem>& items)
{
    QStringList out;
    for (const RowMenuItem& item : items) {
        if (item.kind == RowMenuItem::Kind::divider)
            out << QStringLiteral("—");
        else if (item.kind == RowMenuItem::Kind::submenu) {
            QStringList children;
            for (const RowMenuItem& child : item.children)
                children << child.title;
            out << item.title + QStringLiteral(" [") + children.join(QStringLiteral(", ")) + QLatin1Char(']');
        } else {
            out << item.title;
        }
    }
    return out;
}

TEST(WorkspaceRowsTest, ShortcutMenusForTheirPlaces)
{
    const ShortcutFolder a{QUuid::createUuid(), "Work", 0, 1, false};
    const ShortcutFolder b{QUuid::createUuid(), "work", 1, 2, false};
    const ShortcutFolder c{QUuid::createUuid(), "Home", 2, 3, false};
    ShortcutBinding root = makeKeyBinding();
    ShortcutBinding inA = makeKeyBinding();
    inA.folderID = a.id;
    ShortcutBinding inC = makeKeyBinding();
    inC.folderID = c.id;
    // Entries that lead nowhere are left out, not greyed. At the root there is no move to My
    // Shortcuts, in the only folder there is no folder submenu, and with neither the divider goes
    // too. The submenu skips the folder the shortcut is in.
    const struct {
        const char* label;
        ShortcutBinding binding;
        QList<ShortcutFolder> folders;
        QStringList titles;
    } cases[] = {
        {"root without folders", root, {}, {"Edit", "—", "Move Up", "Move Down", "—", "Delete"}},
        {"in the only folder", inA, {a},
            {"Edit", "—", "Move to My Shortcuts", "—", "Move Up", "Move Down", "—", "Delete"}},
        {"in one of three, shared names numbered", inC, {a, b, c},
            {"Edit", "—", "Move to My Shortcuts", "Move to Folder… [Work (1 of 2), work (2 of 2)]", "—", "Move Up",
                "Move Down", "—", "Delete"}},
        {"root with folders", root, {c},
            {"Edit", "—", "Move to Folder… [Home]", "—", "Move Up", "Move Down", "—", "Delete"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        EXPECT_EQ(titles(shortcutMenuItems(k.binding, k.folders, true, true)), k.titles);
    }
    const QList<RowMenuItem> items = shortcutMenuItems(inC, {a, b, c}, true, true);
    // Item 3 is the folder submenu, after Edit, a divider and the move to My Shortcuts. Its second
    // child must carry the id of `b`, since the id and not the title tells two folders of one name
    // apart.
    EXPECT_EQ(items[3].children[1].folderID, b.id);
    EXPECT_TRUE(items.last().destructive);
    // All four combinations are tried because the two flags must not affect each other. A move
    // that is not possible stays in the menu disabled, so the positions are the same each time.
    for (const bool up : {false, true}) {
        for (const bool down : {false, true}) {
            const QList<RowMenuItem> menu = shortcutMenuItems(root, {}, up, down);
            EXPECT_EQ(menu[2].enabled, up);
            EXPECT_EQ(menu[3].enabled, down);
            const QList<RowMenuItem> folder = folderMenuItems(up, down);
            EXPECT_EQ(titles(folder), (QStringList{"Open", "Rename", "—", "Move Up", "Move Down", "—", "Delete"}));
            // Rename stands before the divider here, so the moves are one place further down than
            // in the shortcut's menu.
            EXPECT_EQ(folder[3].enabled, up);
            EXPECT_EQ(folder[4].enabled, down);
        }
    }
}

TEST(WorkspaceRows, KeysOnTheCurrentRow)
{
    // Each key is answered with the zone that it stands for. Space goes to the switch on a
    // shortcut, but a folder has none, so there it stands for the card, as Return does. Where the
    // answer is `none`, as for the arrow, the row has no use for the key.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool folder;
        RowZone zone;
    } cases[] = {
        {Qt::Key_Space, Qt::NoModifier, false, RowZone::switchFace},
        {Qt::Key_Space, Qt::NoModifier, true, RowZone::card},
        {Qt::Key_Return, Qt::NoModifier, false, RowZone::card},
        {Qt::Key_Enter, Qt::KeypadModifier, true, RowZone::card},
        {Qt::Key_Menu, Qt::NoModifier, false, RowZone::menu},
        {Qt::Key_F10, Qt::ShiftModifier, true, RowZone::menu},
        {Qt::Key_F10, Qt::NoModifier, false, RowZone::none},
        {Qt::Key_Space, Qt::ControlModifier, false, RowZone::none},
        {Qt::Key_Return, Qt::AltModifier, false, RowZone::none},
        {Qt::Key_Down, Qt::NoModifier, false, RowZone::none},
        {Qt::Key_A, Qt::NoModifier, false, RowZone::none},
    };
    // Enter on the number pad arrives with the keypad modifier and must still count as unmodified,
    // while Control or Alt turns a key away. F10 is the reverse: it opens the menu only together
    // with Shift.
    for (const auto& c : cases)
        EXPECT_EQ(rowKeyZone(c.key, c.modifiers, c.folder), c.zone) << c.key << " folder " << c.folder;
}

} // namespace
} // namespace tav::test
