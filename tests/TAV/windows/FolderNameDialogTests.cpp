/*
 * Checks the folder name dialog in two ways: its static text decisions against a table, then whole
 * sheets driven by key presses, inserted text and input method events. The sheets come from a
 * fixture that plays the caller: its callback records each submitted name and returns a preset
 * answer. No answer lets the sheet close as accepted, while a text keeps it open and becomes its
 * hint. An open sheet also holds a capture session, which pauses the controller's listener until
 * the sheet closes or is destroyed.
 */
#include "TAV/windows/FolderNameDialog.h"
#include "TAV/windows/look/Theme.h"

#include "support/ControllerFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tav;
using namespace tav::test;

namespace {

// Cycles through a to z, so a shorter result is always a prefix of a longer one: letters(200) cut
// to 80 characters equals letters(80).
QString letters(qsizetype count)
{
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text.append(QChar(u'a' + char16_t(i % 26)));
    return text;
}

const QString limitHint = QStringLiteral("Folder names can contain up to 80 characters.");
// A family emoji: one user-perceived character of seven UTF-16 units.
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");

} // namespace

TEST(FolderNameDialogDecisions, CounterValidityAndCut)
{
    struct Case {
        const char* label;
        QString name;
        QString counter;
        bool canCommit;
        // What limitedName must return: the name cut to its first 80 characters, with surrounding
        // whitespace kept, since trimming belongs to the commit.
        QString limited;
    };
    const Case cases[] = {
        {"empty", QString(), QStringLiteral("0/80"), false, QString()},
        {"spaces only", QStringLiteral("   "), QStringLiteral("3/80"), false, QStringLiteral("   ")},
        {"newline and tab only", QStringLiteral("\n\t"), QStringLiteral("2/80"), false, QStringLiteral("\n\t")},
        {"one letter", QStringLiteral("W"), QStringLiteral("1/80"), true, QStringLiteral("W")},
        {"exactly 80", letters(80), QStringLiteral("80/80"), true, letters(80)},
        // The counter counts the text as typed; validity goes by the trimmed text.
        {"leading space and 79", QStringLiteral(" ") + letters(79), QStringLiteral("80/80"), true,
            QStringLiteral(" ") + letters(79)},
        {"81 letters", letters(81), QStringLiteral("81/80"), false, letters(80)},
        {"200 letters", letters(200), QStringLiteral("200/80"), false, letters(80)},
        // Grapheme clusters, not UTF-16 units: 80 family emoji are 560 units.
        {"80 clusters", family.repeated(80), QStringLiteral("80/80"), true, family.repeated(80)},
        {"81 clusters", family.repeated(81), QStringLiteral("81/80"), false, family.repeated(80)},
    };
    for (const Case& c : cases) {
        // Names the failing row, as all rows share the same three expectations.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FolderNameDialog::counterText(c.name), c.counter);
        EXPECT_EQ(FolderNameDialog::canCommit(c.name), c.canCommit);
        EXPECT_EQ(FolderNameDialog::limitedName(c.name), c.limited);
    }
    EXPECT_EQ(FolderNameDialog::hintText(std::nullopt), limitHint);
    // An error replaces the limit hint and comes back unchanged, markup included.
    EXPECT_EQ(FolderNameDialog::hintText(QStringLiteral("<i>No</i>")), QStringLiteral("<i>No</i>"));
}

class FolderNameSheet : public ControllerTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first. The controller must exist before makeSheet dereferences it,
        // and the window is shown because the sheets are modal to it.
        ControllerTest::SetUp();
        startedController();
        window.show();
    }

    std::unique_ptr<FolderNameDialog> makeSheet(QString initialName = {})
    {
        // The callback captures the fixture, so a sheet must not outlive it. Tests keep sheets in
        // local variables, which are destroyed before the fixture's members.
        auto sheet = std::make_unique<FolderNameDialog>(*controller, true, QStringLiteral("New Folder"),
            QStringLiteral("Create"), std::move(initialName),
            [this](const QString& name) {
                // Recorded before the answer is returned, so a refused name appears in the list as
                // well.
                committed.append(name);
                return answer;
            },
            &window);
        return sheet;
    }

    // Sends one key at a time, so the sheet handles a change after every character, unlike a
    // single insert.
    void type(FolderNameDialog& sheet, const QString& text) { QTest::keyClicks(sheet.nameField(), text); }

    QWidget window;
    QStringList committed;
    // Read at the moment of the commit, so a test may set it after the sheet is open.
    std::optional<QString> answer;
};

TEST_F(FolderNameSheet, HoldsACaptureSessionWhileShown)
{
    auto sheet = makeSheet();
    EXPECT_EQ(sheet->width(), 440);
    sheet->open();
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->captureSession().isActive());
    EXPECT_EQ(controller->statusMessage(), paused);
    EXPECT_FALSE(controller->listenerActive());
    EXPECT_TRUE(engine->takeCalls().contains(QStringLiteral("stop")));

    // Escape must undo everything opening did, without reaching the callback.
    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(sheet->captureSession().isActive());
    EXPECT_TRUE(controller->listenerActive());
    EXPECT_EQ(controller->statusMessage(), addFirst);
    EXPECT_TRUE(committed.isEmpty());

    // Destroyed while shown: the session ends too.
    auto destroyed = makeSheet();
    destroyed->open();
    EXPECT_FALSE(controller->listenerActive());
    destroyed.reset();
    EXPECT_TRUE(controller->listenerActive());
}

TEST_F(FolderNameSheet, KeepsTheFirst80CharactersAndCommitsTheTrimmedName)
{
    auto sheet = makeSheet();
    sheet->open();
    EXPECT_EQ(sheet->counterLabel()->text(), QStringLiteral("0/80"));
    EXPECT_FALSE(sheet->actionButton()->isEnabled());

    type(*sheet, QStringLiteral(" ") + letters(79));
    EXPECT_EQ(sheet->counterLabel()->text(), QStringLiteral("80/80"));
    // The space and 79 letters already make 80 characters, so this 81st one is dropped even though
    // the trimmed name would have only 79.
    type(*sheet, QStringLiteral("z"));
    EXPECT_EQ(sheet->name(), QStringLiteral(" ") + letters(79));
    EXPECT_EQ(sheet->counterLabel()->text(), QStringLiteral("80/80"));

    // Pasted text is cut the same way.
    auto pasted = makeSheet();
    // This sheet is never opened: the limit holds for the field itself, shown or not.
    pasted->nameField()->insert(letters(200));
    EXPECT_EQ(pasted->name(), letters(80));

    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_EQ(committed, QStringList{letters(79)});
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
}

TEST_F(FolderNameSheet, ReturnPressesTheFocusedButtonAndOtherwiseTheDefaultOne)
{
    auto sheet = makeSheet(QStringLiteral("Work"));
    sheet->open();
    // Keyboard focus only takes effect in an active window, so the sheet is activated before
    // Cancel is focused.
    QApplication::setActiveWindow(sheet.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    sheet->cancelButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sheet->cancelButton(), Qt::Key_Return);
    EXPECT_TRUE(committed.isEmpty());
    EXPECT_EQ(sheet->result(), QDialog::Rejected);

    auto typed = makeSheet(QStringLiteral("Work"));
    typed->open();
    QTest::keyClick(typed->nameField(), Qt::Key_Return);
    EXPECT_EQ(committed, QStringList{QStringLiteral("Work")});
}

TEST_F(FolderNameSheet, BlankNamesCannotBeCommitted)
{
    auto sheet = makeSheet();
    sheet->open();
    type(*sheet, QStringLiteral("   "));
    EXPECT_FALSE(sheet->actionButton()->isEnabled());
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    // Calling commit directly bypasses the disabled button, so the blank name has to be refused
    // there too.
    sheet->commit();
    EXPECT_TRUE(committed.isEmpty());
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(FolderNameSheet, ARefusedCommitShowsItsTextInRedUntilTheNextChange)
{
    auto sheet = makeSheet(QStringLiteral("<b>R&D</b>\tnotes"));
    sheet->open();
    EXPECT_EQ(sheet->name(), QStringLiteral("<b>R&D</b>\tnotes"));
    answer = QStringLiteral("Folder <i>names</i> must contain 1–80 characters.");

    sheet->actionButton()->click();
    EXPECT_EQ(committed, QStringList{QStringLiteral("<b>R&D</b>\tnotes")});
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->name(), QStringLiteral("<b>R&D</b>\tnotes"));
    // Plain text keeps the tags in the answer visible as characters instead of rendering them as
    // italics.
    EXPECT_EQ(sheet->hintLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(sheet->hintLabel()->text(), *answer);
    EXPECT_EQ(sheet->hintLabel()->palette().color(QPalette::WindowText), theme::systemRed(true));
    EXPECT_TRUE(sheet->captureSession().isActive());

    // A single edit clears the error, which brings back both the limit hint and its usual colour.
    type(*sheet, QStringLiteral("x"));
    EXPECT_EQ(sheet->errorMessage(), std::nullopt);
    EXPECT_EQ(sheet->hintLabel()->text(), limitHint);
    EXPECT_NE(sheet->hintLabel()->palette().color(QPalette::WindowText), theme::systemRed(true));
}

TEST_F(FolderNameSheet, NoCutWhileAnInputMethodComposes)
{
    auto sheet = makeSheet(letters(80));
    sheet->open();
    QLineEdit* field = sheet->nameField();
    // Moves the cursor to the end without selecting, so the composed text lands after the 80
    // letters and is what gets cut.
    field->end(false);

    QInputMethodEvent composing(QStringLiteral("ka"), {});
    QCoreApplication::sendEvent(field, &composing);
    // An empty preedit together with a commit string ends the composition, so the 81st character
    // is cut at once.
    QInputMethodEvent committedText(QString(), {});
    committedText.setCommitString(QStringLiteral("か"));
    QCoreApplication::sendEvent(field, &committedText);
    EXPECT_EQ(sheet->name(), letters(80));

    // Text committed while a new composition starts is cut once that composition ends.
    QInputMethodEvent commitAndCompose(QStringLiteral("ki"), {});
    // The commit string enters the text while "ki" is still being composed. The name may therefore
    // hold 81 characters for now, as cutting it here would disturb the composition.
    commitAndCompose.setCommitString(QStringLiteral("か"));
    QCoreApplication::sendEvent(field, &commitAndCompose);
    EXPECT_EQ(sheet->name(), letters(80) + QStringLiteral("か"));
    // With neither preedit nor commit string, this event only ends the composition, and that alone
    // must trigger the postponed cut.
    QInputMethodEvent cancel(QString(), {});
    QCoreApplication::sendEvent(field, &cancel);
    EXPECT_EQ(sheet->name(), letters(80));
}
