/*
 * Checks the alerts first as data and then as dialogs. A ContentAlert gives an id, and
 * contentAlertContent() turns it and a folder's shortcut count into the title, message, button
 * text and two flags that AlertDialog is built from. The dialog tests open an AlertDialog over a
 * shown parent window, drive it with clicks or keys and read the answer from its chosen signal.
 * They find child widgets by the object names alertMessage and alertTitle, so those names must
 * stay in step with the dialog. Long words are checked for wrapping that leaves the copied text
 * unchanged.
 */
#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/ContentAlert.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace tav;

namespace {

// Written in lower case with braces, while the expected alert ids hold the same digits in upper
// case without braces. The tests so fix that conversion too.
const QUuid someID = QUuid(QStringLiteral("{6f1c2b9e-0d4a-4c1e-9a77-3b2f5e8d1c40}"));

ShortcutBinding bindingNamed(const QString& name)
{
    ShortcutBinding binding;
    binding.id = someID;
    binding.name = name;
    return binding;
}

ShortcutFolder folderNamed(const QString& name)
{
    ShortcutFolder folder;
    folder.id = someID;
    folder.name = name;
    return folder;
}

// The id is the same for any name, which lets the cases show that an alert's id follows the
// preset's id while its title follows the name.
PresetOption presetNamed(const QString& name)
{
    PresetOption option;
    option.id = QStringLiteral("builtin.starter.v1");
    option.name = name;
    return option;
}

} // namespace

// The shortcut count changes the folder rows: 0 quotes the folder's name and offers Delete Folder,
// 1 says "Its shortcut", 3 says "Its shortcuts", and both of these offer to move first. An error
// alert has its message in its id, so "Disk full." gives "operation-error.Disk full." and another
// message gives another id.
TEST(ContentAlert, EachCaseHasItsIdTextsAndButtons)
{
    const QString upperID = QStringLiteral("6F1C2B9E-0D4A-4C1E-9A77-3B2F5E8D1C40");
    const QString keepsLayout = QStringLiteral(
        "This replaces the current shortcuts and folder layout. Saved custom presets are not affected.");
    const QString clears = QStringLiteral(
        "This removes all current shortcuts and folders. Your saved custom presets are not affected.");
    struct Case {
        const char* label;
        ContentAlert alert;
        qsizetype folderShortcuts;
        QString id;
        ContentAlertContent content;
    };
    // The two flags that end each expected content are true for the confirmations and false for
    // the error report.
    const Case cases[] = {
        {"shortcut", ContentAlert::deleteShortcut(bindingNamed(QStringLiteral("Open Mail"))), 0,
            QStringLiteral("delete.") + upperID,
            {QStringLiteral("Delete Shortcut?"), QStringLiteral("“Open Mail” will be permanently removed."),
                QStringLiteral("Delete"), true, true}},
        {"folder with one shortcut", ContentAlert::deleteFolder(folderNamed(QStringLiteral("Work"))), 1,
            QStringLiteral("delete-folder.") + upperID,
            {QStringLiteral("Delete Folder?"),
                QStringLiteral("Its shortcut will be moved safely to My Shortcuts before the folder is deleted."),
                QStringLiteral("Move Shortcuts to My Shortcuts and Delete Folder"), true, true}},
        {"folder with three shortcuts", ContentAlert::deleteFolder(folderNamed(QStringLiteral("Work"))), 3,
            QStringLiteral("delete-folder.") + upperID,
            {QStringLiteral("Delete Folder?"),
                QStringLiteral("Its shortcuts will be moved safely to My Shortcuts before the folder is deleted."),
                QStringLiteral("Move Shortcuts to My Shortcuts and Delete Folder"), true, true}},
        {"empty folder", ContentAlert::deleteFolder(folderNamed(QStringLiteral("Work"))), 0,
            QStringLiteral("delete-folder.") + upperID,
            {QStringLiteral("Delete Folder?"), QStringLiteral("“Work” will be permanently removed."),
                QStringLiteral("Delete Folder"), true, true}},
        {"preset", ContentAlert::applyPreset(presetNamed(QStringLiteral("Starter"))), 0,
            QStringLiteral("preset.builtin.starter.v1"),
            {QStringLiteral("Apply Starter Preset?"), keepsLayout, QStringLiteral("Replace Layout"), true, true}},
        {"clear", ContentAlert::clearLayout(), 0, QStringLiteral("clear-layout"),
            {QStringLiteral("Clear Current Layout?"), clears, QStringLiteral("Clear Layout"), true, true}},
        {"error", ContentAlert::operationError(QStringLiteral("Disk full.")), 0,
            QStringLiteral("operation-error.Disk full."),
            {QStringLiteral("Save Error"), QStringLiteral("Disk full."), QStringLiteral("OK"), false, false}},
        // Names are put in once: placeholders and markup inside them stay as they are.
        {"name with placeholders", ContentAlert::deleteShortcut(bindingNamed(QStringLiteral("%1 <b>R&D</b> %2"))), 0,
            QStringLiteral("delete.") + upperID,
            {QStringLiteral("Delete Shortcut?"), QStringLiteral("“%1 <b>R&D</b> %2” will be permanently removed."),
                QStringLiteral("Delete"), true, true}},
        {"preset name with a placeholder", ContentAlert::applyPreset(presetNamed(QStringLiteral("50% %1"))), 0,
            QStringLiteral("preset.builtin.starter.v1"),
            {QStringLiteral("Apply 50% %1 Preset?"), keepsLayout, QStringLiteral("Replace Layout"), true, true}},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message; all rows share the same two checks, so the line
        // alone would not tell which one failed.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.alert.id(), c.id);
        EXPECT_EQ(contentAlertContent(c.alert, c.folderShortcuts), c.content);
    }
}

TEST(AlertDialog, ShowsNamesVerbatimAndReportsTheChosenButton)
{
    QWidget window;
    window.show();
    // A count of 0 is needed here: only the empty-folder sentence quotes the name. The tags, the
    // ampersand and the tab in it must all reach the screen unchanged.
    const ContentAlertContent content
        = contentAlertContent(ContentAlert::deleteFolder(folderNamed(QStringLiteral("<b>R&D</b>\tx"))), 0);
    struct Case {
        const char* label;
        std::function<void(AlertDialog&)> act;
        AlertDialog::Choice chosen;
    };
    const Case cases[] = {
        {"primary", [](AlertDialog& alert) { alert.primaryButton()->click(); }, AlertDialog::Choice::primary},
        {"cancel", [](AlertDialog& alert) { alert.cancelButton()->click(); }, AlertDialog::Choice::cancel},
        {"escape", [](AlertDialog& alert) { QTest::keyClick(&alert, Qt::Key_Escape); }, AlertDialog::Choice::cancel},
        // Return presses the focused button, which is Cancel until the user moves the focus.
        {"return", [](AlertDialog& alert) { QTest::keyClick(alert.focusWidget(), Qt::Key_Return); },
            AlertDialog::Choice::cancel},
        {"return with the focus on no button", [](AlertDialog& alert) {
             // The key goes to the dialog itself and not to a button, so this covers the dialog's
             // own answer to Return, which must also be Cancel.
             QTest::keyClick(&alert, Qt::Key_Return);
         }, AlertDialog::Choice::cancel},
        {"tab to the primary, then return", [](AlertDialog& alert) {
             QTest::keyClick(alert.focusWidget(), Qt::Key_Tab);
             // A failed ASSERT leaves only this lambda. The checks after act() still run, and
             // without a click they fail as well.
             ASSERT_EQ(alert.focusWidget(), alert.primaryButton());
             QTest::keyClick(alert.focusWidget(), Qt::Key_Return);
         }, AlertDialog::Choice::primary},
        {"tab to the primary, then space", [](AlertDialog& alert) {
             QTest::keyClick(alert.focusWidget(), Qt::Key_Tab);
             QTest::keyClick(alert.focusWidget(), Qt::Key_Space);
         }, AlertDialog::Choice::primary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AlertDialog alert(content, true, &window);
        // Connected before the alert opens, so no signal is missed; the size of 1 checked below
        // means that one click or key gives exactly one answer.
        QSignalSpy chosen(&alert, &AlertDialog::chosen);
        alert.open();
        // Focus and key handling are tested on an active window, so the test waits for that and
        // stops if the alert does not become active.
        QApplication::setActiveWindow(&alert);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&alert));
        // Each alert must start on Cancel. The return and tab cases build on this: one Tab from
        // here has to land on the primary button.
        ASSERT_EQ(alert.focusWidget(), alert.cancelButton());
        EXPECT_EQ(alert.windowModality(), Qt::WindowModal);
        const auto* message = alert.findChild<QTextEdit*>(QStringLiteral("alertMessage"));
        EXPECT_EQ(message->toPlainText(), QStringLiteral("“<b>R&D</b>\tx” will be permanently removed."));
        // A QLabel left at its default format guesses whether its text is markup; plain text rules
        // that guess out.
        EXPECT_EQ(alert.findChild<QLabel*>(QStringLiteral("alertTitle"))->textFormat(), Qt::PlainText);
        c.act(alert);
        EXPECT_FALSE(alert.isVisible());
        ASSERT_EQ(chosen.size(), 1);
        EXPECT_EQ(chosen.at(0).at(0).value<AlertDialog::Choice>(), c.chosen);
    }
}

TEST(AlertDialog, AWordLongerThanTheLineWrapsWhereItReachesTheEdge)
{
    const QFont font = QApplication::font();
    // A single word of 120 wide letters has no space to wrap at, so it cannot fit a line of 300
    // unless it is broken inside.
    const QString longWord = QString(120, QLatin1Char('W'));
    const struct {
        const char* label;
        QString text;
        bool broken;
    } cases[] = {
        {"short words stay as they are", QStringLiteral("“Work” will be permanently removed."), false},
        {"a word longer than the line", QStringLiteral("“") + longWord + QStringLiteral("” will go."), true},
        {"accents stay on their letters", QString(80, QChar(0x00E9)).normalized(QString::NormalizationForm_D), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Breaks are zero-width spaces (U+200B). Taking them out must give back the input exactly,
        // and a text that already fits at its spaces must get none.
        const QString shown = AlertDialog::breakingLongWords(c.text, font, 300);
        EXPECT_EQ(QString(shown).remove(QChar(0x200B)), c.text);
        EXPECT_EQ(shown.contains(QChar(0x200B)), c.broken);
        // No break ever parts a letter from its accent.
        for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
            if (shown.at(i) == QChar(0x200B)) {
                EXPECT_NE(shown.at(i + 1).category(), QChar::Mark_NonSpacing);
            }
        }
    }

    // The message wraps such a word by its layout, and copies as it is: no break character in it.
    QWidget window;
    window.show();
    // The folder is empty by count, so the message quotes the long name and the dialog has to wrap
    // it.
    const ContentAlertContent content
        = contentAlertContent(ContentAlert::deleteFolder(folderNamed(longWord)), 0);
    AlertDialog alert(content, false, &window);
    alert.open();
    auto* message = alert.findChild<QTextEdit*>(QStringLiteral("alertMessage"));
    // idealWidth() is the width the laid-out text really uses, so a word that did not wrap would
    // show up here as wider than the widget.
    EXPECT_LE(message->document()->idealWidth(), message->width()) << "a line is wider than the alert";
    EXPECT_GE(message->height(), message->document()->size().height()) << "the message is cut";
    EXPECT_EQ(message->toPlainText(), content.message);
    message->selectAll();
    message->copy();
    // The clipboard is compared as well as the widget's text, because a copied name with hidden
    // break characters in it would no longer match the real one.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), content.message);
    // A label cannot be made narrower than its minimum size hint, so a wider title would push the
    // alert past the message's width.
    EXPECT_LE(alert.findChild<QLabel*>(QStringLiteral("alertTitle"))->minimumSizeHint().width(), message->width());
}

// With no Cancel button, the answer to Return changes: sent to the dialog itself, it reports
// primary here, where the confirmations report cancel. The "&" must stay in the message as typed.
TEST(AlertDialog, TheErrorReportHasOnlyOk)
{
    QWidget window;
    window.show();
    AlertDialog alert(contentAlertContent(ContentAlert::operationError(QStringLiteral("A & B")), 0), false, &window);
    QSignalSpy chosen(&alert, &AlertDialog::chosen);
    alert.open();
    EXPECT_EQ(alert.cancelButton(), nullptr);
    EXPECT_EQ(alert.primaryButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(
        alert.findChild<QTextEdit*>(QStringLiteral("alertMessage"))->toPlainText(), QStringLiteral("A & B"));
    QTest::keyClick(&alert, Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<AlertDialog::Choice>(), AlertDialog::Choice::primary);
}
