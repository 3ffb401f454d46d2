// The preset manager sheet: its decisions as tables, then the sheet over the
// real controller with scripted file choosers writing to a temporary folder,
// its failures, and its host in the main window.

#include "TAV/model/Identifiers.h"
#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/FolderNameDialog.h"
#include "TAV/windows/presets/PresetFileChooser.h"
#include "TAV/windows/presets/PresetManagerView.h"
#include "TAV/windows/look/Theme.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tav;
using namespace tav::test;

namespace {

using E = PresetError::Kind;

// Expected messages are taken from PresetError itself, so the tests check which error is shown and
// need no change when its wording does.
QString sentence(E kind)
{
    return QString::fromUtf8(PresetError(kind).what());
}

// Every call makes a fresh id, so two presets built with the same name are still different ones.
// Shortcuts are named S0, S1 and so on with keys counted from 1, folders F0, F1 and so on in their
// order.
ShortcutPreset presetWith(const QString& name, int shortcuts, int folders)
{
    ShortcutPreset preset;
    preset.id = QUuid::createUuid();
    preset.name = name;
    for (int i = 0; i < shortcuts; ++i)
        preset.bindings.append(keyShortcut(i + 1, QStringLiteral("S%1").arg(i)));
    for (int i = 0; i < folders; ++i)
        preset.folders.append(namedFolder(QStringLiteral("F%1").arg(i), i));
    return preset;
}

/// Answers every chooser at once with `path`, or cancels while it is absent.
class ScriptedChooser final : public PresetFileChooser {
public:
    // While this is empty the answer is never called, which is how cancelling looks to the sheet.
    // Once set, it serves exports and imports alike until it is changed.
    std::optional<QString> path;
    int imports = 0;
    QStringList proposedNames;

    // The answer runs inside the call, so a test can check the outcome right after clicking the
    // button, without running an event loop.
    void chooseImportFile(QWidget*, Answer answer) override
    {
        ++imports;
        if (path)
            answer(*path);
    }
    void chooseExportFile(QWidget*, const QString& proposedFileName, Answer answer) override
    {
        // Recorded before the path is looked at, so a cancelled export still shows which name was
        // proposed.
        proposedNames.append(proposedFileName);
        if (path)
            answer(*path);
    }
};

} // namespace

TEST(PresetManagerDecisions, SummariesAndFileNames)
{
    struct Summary {
        int shortcuts;
        int folders;
        QString text;
    };
    // The shortcut count is shown even when it is zero, whereas folders are left out at zero. Both
    // take the singular at exactly one.
    for (const Summary& c : {Summary{1, 0, "1 shortcut"}, Summary{0, 0, "0 shortcuts"},
             Summary{3, 1, "3 shortcuts \u2022 1 folder"}, Summary{14, 3, "14 shortcuts \u2022 3 folders"}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(PresetManagerView::presetSummary(presetWith("P", c.shortcuts, c.folders)), c.text);
    }

    struct FileName {
        QString name;
        QString fileName;
    };
    // Slash, backslash and colon each turn into one "-", so "a/b: c\d" gives "a-b- c-d". Blanks
    // are trimmed at the ends but kept inside. A name with nothing left falls back to
    // "TAV-Preset", while "/" becomes "-" and so needs no fallback.
    for (const FileName& c : {FileName{"Work", "Work"}, FileName{"a/b: c\\d", "a-b- c-d"},
             FileName{"  inner  spaces stay  ", "inner  spaces stay"}, FileName{"", "TAV-Preset"},
             FileName{" \n\t", "TAV-Preset"}, FileName{"/", "-"}, FileName{"<b>R&D</b>", "<b>R&D<-b>"}}) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(PresetManagerView::exportFileName(c.name), c.fileName);
    }
}

// The counter and the limit measure different things. The counter takes the text as typed, the
// limit takes it after trimming, so 120 letters with two blanks on either side read "124/120" and
// can still be saved.
TEST(PresetManagerDecisions, SaveLimitAndCounter)
{
    const QString n120(120, QLatin1Char('n'));
    // A family emoji: one user-perceived character of several UTF-16 units.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // Lengths are in user-perceived characters. One family is three emoji of two UTF-16 units each
    // plus two joiners, 8 units in all, so 120 of them take 960 units and still count as 120.
    struct Case {
        const char* label;
        QString typed;
        bool shortcuts;
        bool canSave;
        bool overLimit;
        QString counter;
    };
    const Case cases[] = {
        {"empty", "", true, false, false, "0/120"},
        {"spaces only", "   ", true, false, false, "3/120"},
        {"spaced name counts as typed", "  a   b ", true, true, false, "8/120"},
        {"exactly 120", n120, true, true, false, "120/120"},
        {"121", n120 + "n", true, false, true, "121/120"},
        {"120 after trimming", "  " + n120 + "  ", true, true, false, "124/120"},
        {"120 clusters", family.repeated(120), true, true, false, "120/120"},
        {"121 clusters", family.repeated(121), true, false, true, "121/120"},
        {"no shortcuts", "Work", false, false, false, "4/120"},
        {"no shortcuts, too long", n120 + "n", false, false, true, "121/120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Saving needs a name that is not blank, a length within the limit and at least one
        // shortcut. The limit check looks at the name alone, so a long name is reported as too
        // long even when there are no shortcuts to save.
        EXPECT_EQ(PresetManagerView::canSave(c.typed, c.shortcuts), c.canSave);
        EXPECT_EQ(PresetManagerView::isOverLimit(c.typed), c.overLimit);
        EXPECT_EQ(PresetManagerView::counterText(c.typed), c.counter);
    }
    EXPECT_EQ(PresetManagerView::limitText(), QStringLiteral("Preset names can contain up to 120 characters."));
}

TEST(PresetManagerDecisions, WhatApplyDoesAndWhichAlertFollows)
{
    // The name carries markup and an ampersand so that the alert texts below prove it is shown as
    // typed.
    const ShortcutPreset preset = presetWith("<b>R&D</b>", 2, 1);
    const PresetOption option = PresetOption::forCustomPreset(preset);
    using Step = PresetManagerView::ApplyStep;
    struct Case {
        const char* label;
        std::optional<QString> active;
        bool shortcuts;
        bool folders;
        Step step;
    };
    const Case cases[] = {
        {"already active", option.id, true, true, Step::nothing},
        {"active and empty", option.id, false, false, Step::nothing},
        {"empty layout", std::nullopt, false, false, Step::applyNow},
        {"folders only", std::nullopt, false, true, Step::confirm},
        {"shortcuts only", QStringLiteral("builtin.starter.v1"), true, false, Step::confirm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Whether the preset is active comes first, so an active one does nothing even when the
        // layout is empty. Otherwise shortcuts or folders alone are enough to call for a
        // confirmation.
        EXPECT_EQ(PresetManagerView::applyStep(option, c.active, c.shortcuts, c.folders), c.step);
    }

    // Alert ids hold the UUID in upper case without braces. The id tells one alert from another: a
    // deletion names its preset, an apply names its option, and an error carries its whole
    // message.
    const QString uuid = preset.id.toString(QUuid::WithoutBraces).toUpper();
    const PresetManagerAlert apply = PresetManagerAlert::apply(option);
    EXPECT_EQ(apply.id(), "apply.custom." + uuid);
    EXPECT_EQ(apply.content(),
        (ContentAlertContent{"Apply <b>R&D</b> Preset?",
            "This replaces the current shortcuts and folder layout. Your saved custom presets are not affected.",
            "Replace Layout", true, true}));
    const PresetManagerAlert remove = PresetManagerAlert::remove(preset);
    EXPECT_EQ(remove.id(), "delete." + uuid);
    EXPECT_EQ(remove.content(),
        (ContentAlertContent{"Delete Preset?", "\u201C<b>R&D</b>\u201D will be removed from your saved presets.",
            "Delete", true, true}));
    const PresetManagerAlert error = PresetManagerAlert::error("<i>No</i> 100%");
    EXPECT_EQ(error.id(), "error.<i>No</i> 100%");
    EXPECT_EQ(error.content(), (ContentAlertContent{"Preset Error", "<i>No</i> 100%", "OK", false, false}));

    // No message means that the removal worked and no alert follows. A message turns into an error
    // alert with that same text.
    EXPECT_EQ(PresetManagerView::alertAfterRemoval(std::nullopt), std::nullopt);
    EXPECT_EQ(PresetManagerView::alertAfterRemoval(QStringLiteral("Nope.")), PresetManagerAlert::error("Nope."));
}

TEST(PresetFileChoosers, DialogsAreSetUpAsTheirChoicesSay)
{
    QWidget parent;
    QStringList answers;
    // The dialog has a parent and is also held by a unique_ptr. Locals are destroyed in reverse
    // order, so the dialogs go first and take themselves off the parent's list of children. With
    // the parent declared last, they would be deleted twice.
    std::unique_ptr<QFileDialog> open(DialogPresetFileChooser::makeDialog(
        PresetFileChooserSetup::importing(), &parent, [&](const QString& path) { answers.append(path); }));
    EXPECT_EQ(open->windowTitle(), QStringLiteral("Import TAV Preset"));
    EXPECT_EQ(open->labelText(QFileDialog::Accept), QStringLiteral("Import"));
    EXPECT_EQ(open->nameFilters(), (QStringList{"TAV Preset (*.tavpreset)", "JSON (*.json)"}));
    EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open->windowModality(), Qt::WindowModal);

    std::unique_ptr<QFileDialog> save(DialogPresetFileChooser::makeDialog(
        PresetFileChooserSetup::exporting("a-b.tavpreset"), &parent, [&](const QString& path) { answers.append(path); }));
    EXPECT_EQ(save->windowTitle(), QStringLiteral("Export TAV Preset"));
    EXPECT_EQ(save->labelText(QFileDialog::Accept), QStringLiteral("Export"));
    EXPECT_EQ(save->nameFilters(), (QStringList{"TAV Preset (*.tavpreset)", "JSON (*.json)"}));
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    // QFileDialog's ReadOnly option would stop the user from making a new folder while exporting.
    EXPECT_FALSE(save->testOption(QFileDialog::ReadOnly));

    // A cancelled chooser answers nothing.
    save->reject();
    open->reject();
    EXPECT_TRUE(answers.isEmpty());
    // The signal is emitted by hand in place of a user's choice. It must lead to exactly one
    // answer holding the path unchanged.
    emit save->fileSelected(QStringLiteral("/tmp/x.tavpreset"));
    EXPECT_EQ(answers, QStringList{"/tmp/x.tavpreset"});
}

TEST(PresetFileChoosers, OpenInAFolderOfTheirOwnAndAddTheExtensionToABareName)
{
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    // Another chooser of the application was last in a system folder.
    QFileDialog other(nullptr, QStringLiteral("Add Application"), QStringLiteral("/usr/share/applications"));
    // QFileDialog remembers the last visited folder for all its instances, and a dialog given none
    // of its own opens there. This sets up that memory so that the chooser has to override it.
    other.setDirectory(QStringLiteral("/usr/share/applications"));

    QWidget parent;
    DialogPresetFileChooser chooser(first.path());
    QStringList answers;
    // Finds the dialog through the parent, since the chooser does not hand it out. Children are
    // listed in the order they were added, so the last one is the newest.
    const auto dialog = [&] {
        const QList<QFileDialog*> dialogs = parent.findChildren<QFileDialog*>();
        return dialogs.isEmpty() ? nullptr : dialogs.last();
    };
    chooser.chooseExportFile(&parent, QStringLiteral("Work.tavpreset"), [&](const QString& path) { answers << path; });
    ASSERT_NE(dialog(), nullptr);
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(dialog()->directory()).canonicalPath(), QDir(first.path()).canonicalPath());
    EXPECT_EQ(dialog()->defaultSuffix(), QStringLiteral("tavpreset"));
    // The file lies in the second folder although the dialog opened in the first, so the chooser
    // has to take its new folder from the chosen path.
    emit dialog()->fileSelected(second.filePath(QStringLiteral("Work.tavpreset")));
    dialog()->reject();
    // Removes the export dialog from the parent, so that the next lookup can find nothing but the
    // import dialog.
    delete dialog();
    EXPECT_EQ(chooser.folder(), second.path());

    // The next one, import or export, opens where the last file was chosen.
    chooser.chooseImportFile(&parent, [&](const QString& path) { answers << path; });
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(QDir(dialog()->directory()).canonicalPath(), QDir(second.path()).canonicalPath());
    // An import picks a file that exists, so adding an extension to the typed name would be wrong
    // there.
    EXPECT_TRUE(dialog()->defaultSuffix().isEmpty());
    // The import dialog was never answered, so the export's path is still the one entry.
    EXPECT_EQ(answers, QStringList{second.filePath(QStringLiteral("Work.tavpreset"))});
}

TEST(PresetFileChoosers, StartInTheDocumentsFolderOrElseTheHomeFolder)
{
    const QString documents = QDir::home().filePath(QStringLiteral("Documents"));
    QDir(documents).removeRecursively();
    EXPECT_EQ(DialogPresetFileChooser::defaultFolder(), QDir::homePath());
    ASSERT_TRUE(QDir().mkpath(documents));
    // The folder is looked up on every call and not remembered: the same function gave the home
    // folder a moment ago, before Documents was created.
    EXPECT_EQ(DialogPresetFileChooser::defaultFolder(), documents);
    QDir(documents).removeRecursively();
}

// Tests must call shown() before sheet(), which needs the controller and the window. This sheet
// belongs to the fixture and is separate from the one the main window opens itself, which the last
// test covers.
class PresetManagerSheet : public WindowTest {
protected:
    PresetManagerView& sheet()
    {
        // Made and opened on first use, and again after m_sheet has been reset. The flag passed as
        // true is the same value the colour checks hand to the theme.
        if (!m_sheet) {
            m_sheet = std::make_unique<PresetManagerView>(*controller, desktop.scheduler(), chooser, true, window.get());
            m_sheet->open();
        }
        return *m_sheet;
    }

    QString file(const QString& name) const { return home() + QLatin1Char('/') + name; }

    QStringList rowNames()
    {
        QStringList out;
        // Names are read from the labels on screen and not from the controller, so a list that was
        // not refreshed shows up as a failure.
        for (QWidget* row : sheet().rows())
            out.append(row->findChild<QLabel*>(QStringLiteral("presetName"))->text());
        return out;
    }

    // The rows are fetched on every call, so a button is looked up in the list as it stands after
    // a save or a removal. Apply is a QPushButton and must be asked for as one, because findChild
    // returns null when the type does not match.
    template <typename Button = QToolButton> Button* rowButton(int row, const char* name)
    {
        return sheet().rows().at(row)->findChild<Button*>(QString::fromLatin1(name));
    }

    /// The error alert's message; closes it.
    std::optional<QString> takeError()
    {
        AlertDialog* alert = sheet().alertDialog();
        // Another alert, such as a confirmation, counts as no error and stays open.
        if (!alert || alert->content().title != QStringLiteral("Preset Error"))
            return std::nullopt;
        // Copied before the click, because the click closes the alert that holds the text.
        const QString message = alert->content().message;
        alert->primaryButton()->click();
        return message;
    }

    void TearDown() override
    {
        // The sheet works on the fixture's controller and is a child of its window, so it has to
        // go before the base class takes those down.
        m_sheet.reset();
        WindowTest::TearDown();
    }

    // Declared before the sheet, which is given this chooser. Members are destroyed in reverse
    // order, so the chooser outlives its user.
    ScriptedChooser chooser;
    std::unique_ptr<PresetManagerView> m_sheet;
};

TEST_F(PresetManagerSheet, TheSheetFitsItsContentAfterTheFirstPresetIsSaved)
{
    shown({namedFolder("Work", 0)}, {keyShortcut(1, "Copy")});
    PresetManagerView& s = sheet();
    s.nameField()->setText(QStringLiteral("Work"));
    s.saveCurrentLayout();
    ASSERT_EQ(rowNames(), QStringList{"Work"});
    const int afterSaving = s.height();
    // A sheet opened over that one preset has what it needs and no more.
    m_sheet.reset();
    // This call builds a second sheet, and the reference s must not be used any more. The new
    // sheet never showed the empty state, so its height is the measure for the first one.
    EXPECT_EQ(sheet().height(), afterSaving) << "the sheet kept the empty state's room";
}

TEST_F(PresetManagerSheet, SavesExportsDeletesImportsAndApplies)
{
    shown({namedFolder("Work", 0)}, {keyShortcut(1, "Copy"), keyShortcut(2, "Paste")});
    PresetManagerView& s = sheet();
    EXPECT_EQ(s.width(), 650);
    EXPECT_EQ(s.countBadge()->text(), "0");
    EXPECT_TRUE(s.emptyState()->isVisible());
    EXPECT_FALSE(s.list()->isVisible());

    // Typed key by key so that the counter and the button react as they would to a user. The
    // counter shows all 8 characters, whereas the saved name comes out as "a b", with its ends
    // trimmed and the inner blanks joined into one.
    QTest::keyClicks(s.nameField(), "  a   b ");
    EXPECT_EQ(s.counterLabel()->text(), "8/120");
    EXPECT_TRUE(s.saveButton()->isEnabled());
    // Return in the field saves nothing and keeps the sheet open.
    QTest::keyClick(s.nameField(), Qt::Key_Return);
    EXPECT_TRUE(s.isVisible());
    EXPECT_TRUE(controller->customPresets().isEmpty());
    s.saveButton()->click();
    EXPECT_EQ(rowNames(), QStringList{"a b"});
    EXPECT_EQ(s.nameField()->text(), "");
    EXPECT_EQ(s.counterLabel()->text(), "0/120");
    EXPECT_EQ(controller->statusMessage(), "Preset saved.");
    EXPECT_EQ(s.countBadge()->text(), "1");
    EXPECT_FALSE(s.emptyState()->isVisible());
    // Even a single row gets a list of at least this height. The test with 31 presets shows the
    // other end, where the list stops at 220 and scrolls.
    EXPECT_GE(s.list()->height(), 90);
    EXPECT_EQ(sheet().rows()[0]->findChild<QLabel*>("presetSummary")->text(), "2 shortcuts \u2022 1 folder");

    // Another letter case replaces it, without a question.
    const QUuid firstID = controller->customPresets()[0].id;
    s.nameField()->setText("A B");
    s.saveButton()->click();
    EXPECT_EQ(rowNames(), QStringList{"A B"});
    EXPECT_EQ(s.alertDialog(), nullptr);
    // The preset is overwritten in place and keeps its id, so anything that refers to it by id
    // still finds it.
    EXPECT_EQ(controller->customPresets()[0].id, firstID);

    // Export: a cancelled chooser does nothing, a chosen path gets the document.
    rowButton(0, "exportPreset")->click();
    EXPECT_EQ(chooser.proposedNames, QStringList{"A B.tavpreset"});
    // From here on the chooser answers with this file, also for the two imports further down,
    // which read back what this export wrote.
    chooser.path = file("out.tavpreset");
    rowButton(0, "exportPreset")->click();
    EXPECT_TRUE(QFile::exists(*chooser.path));
    EXPECT_EQ(s.alertDialog(), nullptr);

    // Delete asks first; Cancel keeps it.
    EXPECT_EQ(rowButton(0, "deletePreset")->toolTip(), theme::plainToolTip("Delete A B"));
    rowButton(0, "deletePreset")->click();
    ASSERT_NE(s.alertDialog(), nullptr);
    EXPECT_EQ(s.activeAlert()->id(), "delete." + uuidString(controller->customPresets()[0].id));
    s.alertDialog()->cancelButton()->click();
    EXPECT_EQ(controller->customPresets().size(), 1);
    rowButton(0, "deletePreset")->click();
    s.alertDialog()->primaryButton()->click();
    // A failed removal would show its alert one turn of the main queue later, so the queue has to
    // run before the absence of an alert proves anything.
    desktop.settle();
    EXPECT_TRUE(controller->customPresets().isEmpty());
    EXPECT_EQ(controller->statusMessage(), "Preset removed.");
    EXPECT_EQ(s.alertDialog(), nullptr);
    EXPECT_TRUE(s.emptyState()->isVisible());

    // Import it back under its name, then again: the second copy is "A B 2".
    s.importButton()->click();
    s.importButton()->click();
    // Both imports read the same file. The first finds its name free again after the deletion, and
    // the second gets a number so that it does not replace the first.
    EXPECT_EQ(rowNames(), (QStringList{"A B", "A B 2"}));
    EXPECT_EQ(controller->statusMessage(), "A B 2 preset imported.");

    // The layout still is what was saved: Apply does nothing and asks nothing.
    const QString imported = controller->statusMessage();
    // Deleting the preset left the shortcuts and folders alone, so the imported copy matches them
    // and counts as active.
    rowButton<QPushButton>(0, "applyPreset")->click();
    EXPECT_EQ(s.alertDialog(), nullptr);
    EXPECT_EQ(controller->statusMessage(), imported);

    // Over another layout it asks; "Replace Layout" installs it.
    controller->applyPreset(PresetOption::starter());
    rowButton<QPushButton>(0, "applyPreset")->click();
    ASSERT_NE(s.alertDialog(), nullptr);
    EXPECT_EQ(s.alertDialog()->content().title, "Apply A B Preset?");
    EXPECT_EQ(s.activeAlert()->id(), "apply." + PresetOption::forCustomPreset(controller->customPresets()[0]).id);
    s.alertDialog()->primaryButton()->click();
    // Both imported presets hold the same layout, and the first of them is the one reported as
    // active.
    EXPECT_EQ(controller->derivedState().activePresetID,
        PresetOption::forCustomPreset(controller->customPresets()[0]).id);
    EXPECT_EQ(folderNames(controller->folders()), QStringList{"Work"});
    EXPECT_EQ(names(controller->bindings()), (QStringList{"Copy", "Paste"}));

    // On an empty layout it applies at once.
    controller->clearLayout();
    // Row 1 is "A B 2". The layout has just been cleared, so there is nothing to confirm.
    rowButton<QPushButton>(1, "applyPreset")->click();
    EXPECT_EQ(s.alertDialog(), nullptr);
    EXPECT_EQ(controller->bindings().size(), 2);
    EXPECT_TRUE(s.isVisible());
}

TEST_F(PresetManagerSheet, NamesReadLiterallyAndTheListScrollsWithinItsHeight)
{
    QList<ShortcutPreset> presets;
    // The "%1" would be swallowed if the name were put into a text and that text then went through
    // another QString::arg call. The tags would vanish if a label read it as rich text.
    presets.append(presetWith("<b>R&D</b> %1", 1, 0));
    for (int i = 0; i < 30; ++i)
        presets.append(presetWith(QStringLiteral("Preset %1").arg(i), 3, 1));
    // Written before the window is shown, so that the controller finds the presets when it starts.
    writePresets(presets);
    shown();
    PresetManagerView& s = sheet();
    EXPECT_EQ(s.countBadge()->text(), "31");
    EXPECT_EQ(rowNames().first(), "<b>R&D</b> %1");
    EXPECT_EQ(rowNames().size(), 31);
    auto* name = s.rows()[0]->findChild<QLabel*>("presetName");
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(rowButton(0, "deletePreset")->toolTip(), theme::plainToolTip("Delete <b>R&D</b> %1"));
    EXPECT_EQ(s.rows()[0]->findChild<QLabel*>("presetSummary")->text(), "1 shortcut");
    // The list keeps this height with 31 rows in it, and the scroll bar's range takes up the rest.
    EXPECT_EQ(s.list()->height(), 220);
    EXPECT_GT(s.list()->verticalScrollBar()->maximum(), 0);

    // No shortcuts: Save stays off whatever the name; a long name turns the line red and stays typed.
    s.nameField()->setText(QString(121, QLatin1Char('x')));
    // The window was shown without any shortcuts, so the button is off here for two reasons. The
    // short name below leaves the missing shortcuts as the single one.
    EXPECT_FALSE(s.saveButton()->isEnabled());
    EXPECT_EQ(s.limitLabel()->palette().color(QPalette::WindowText), theme::systemRed(true));
    s.nameField()->setText("Fine");
    EXPECT_FALSE(s.saveButton()->isEnabled());
    EXPECT_EQ(s.limitLabel()->palette().color(QPalette::WindowText), theme::secondaryText(true));
}

TEST_F(PresetManagerSheet, BadImportsShowTheReadersSentenceAndAddNothing)
{
    shown({}, {keyShortcut(1, "Copy")});
    // A document the program exported itself is the starting point. The product and version cases
    // each change a single field of it, so the refusal can be put down to that field.
    controller->savePreset("Kept");
    ASSERT_NO_THROW(controller->exportPreset(controller->customPresets()[0], file("valid.tavpreset")));
    QFile valid(file("valid.tavpreset"));
    ASSERT_TRUE(valid.open(QIODevice::ReadOnly));
    const QJsonObject document = QJsonDocument::fromJson(valid.readAll()).object();
    // Returns the path it wrote, so the table below creates its files while it is being filled in.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile out(file(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file(name);
    };
    // Works on a copy, so a change made for one case does not carry over to the next.
    auto changed = [&](const char* key, const QJsonValue& value) {
        QJsonObject copy = document;
        copy[QLatin1String(key)] = value;
        return QJsonDocument(copy).toJson();
    };
    // A plain open for reading would block on a FIFO with no writer and hang the test. The import
    // has to refuse it without waiting.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("fifo.tavpreset")).constData(), 0600), 0);

    struct Case {
        const char* label;
        QString path;
        QString message;
    };
    // In the oversized case the 5,000,000 blanks follow a complete document, and JSON allows
    // blanks at the end. Its size is therefore the one thing wrong with it.
    const Case cases[] = {
        {"oversized", write("big.tavpreset", QJsonDocument(document).toJson() + QByteArray(5'000'000, ' ')),
            sentence(E::fileTooLarge)},
        {"another product", write("other.tavpreset", changed("product", "Other")), sentence(E::unsupportedFormat)},
        {"version 4", write("v4.tavpreset", changed("formatVersion", 4)), sentence(E::unsupportedFormat)},
        {"not JSON", write("junk.json", "{ nope"), sentence(E::invalidDocument)},
        {"a FIFO", file("fifo.tavpreset"), sentence(E::invalidDocument)},
    };
    PresetManagerView& s = sheet();
    const QList<ShortcutPreset> before = controller->customPresets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        chooser.path = c.path;
        s.importButton()->click();
        // Reading the error also closes its alert, so the next case does not mistake an old alert
        // for its own.
        EXPECT_EQ(takeError(), c.message);
        EXPECT_EQ(controller->customPresets(), before);
        EXPECT_EQ(rowNames(), QStringList{"Kept"});
    }

    // Saving with preset writes failing shows the storage sentence and keeps the typed name.
    presetWrites.remaining = 0;
    s.nameField()->setText("Second");
    s.saveButton()->click();
    const std::optional<QString> failed = takeError();
    ASSERT_TRUE(failed.has_value());
    // Looks for the injected text within the message, since the sentence around it is not what is
    // tested here.
    EXPECT_TRUE(failed->contains(injectedFailure)) << failed->toStdString();
    // A successful save empties the field. After a failure the name stays, so the user can try
    // again without typing it anew.
    EXPECT_EQ(s.nameField()->text(), "Second");
    EXPECT_EQ(controller->customPresets(), before);
}

TEST_F(PresetManagerSheet, AFailedRemovalShowsPresetErrorAfterTheConfirmationHasGone)
{
    shown({}, {keyShortcut(1, "Copy")});
    controller->savePreset("Kept");
    PresetManagerView& s = sheet();
    // Set after "Kept" has been stored and the sheet opened, so the first write to fail is the one
    // made by the removal.
    presetWrites.remaining = 0;
    rowButton(0, "deletePreset")->click();
    AlertDialog* confirmation = s.alertDialog();
    ASSERT_NE(confirmation, nullptr);
    confirmation->primaryButton()->click();
    // Not from inside the closing alert's button: one main-queue turn later.
    EXPECT_EQ(s.alertDialog(), nullptr);
    EXPECT_EQ(s.activeAlert(), std::nullopt);
    // The controller already reports the failure in its status line while no alert is up. The
    // alert then has to repeat that same message.
    const QString message = controller->statusMessage();
    EXPECT_TRUE(message.contains(injectedFailure));
    desktop.settle();
    ASSERT_NE(s.alertDialog(), nullptr);
    EXPECT_EQ(s.alertDialog()->content(), (ContentAlertContent{"Preset Error", message, "OK", false, false}));
    // The row stays because the preset could not be removed from storage.
    EXPECT_EQ(rowNames(), QStringList{"Kept"});
}

TEST_F(PresetManagerSheet, TheHostOpensItHoldsACaptureSessionAndClosesItWithTheWindow)
{
    ContentView& v = shown({}, {keyShortcut(1, "Copy")});
    // Goes through the main window's own request, so the sheet is made, kept and released by the
    // view and not by the fixture.
    v.requestPresetManager();
    PresetManagerView* opened = v.presetManagerView();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(opened->windowModality(), Qt::WindowModal);
    // An open sheet holds a capture session, and while that lasts the controller stops listening
    // for shortcuts and says it is paused. Typing a preset name can then not set off a shortcut.
    EXPECT_TRUE(opened->captureSession().isActive());
    EXPECT_EQ(controller->statusMessage(), paused);
    EXPECT_FALSE(controller->listenerActive());

    // "Done" closes it and clears the request.
    opened->doneButton()->click();
    EXPECT_FALSE(v.state().presetManagerPresented);
    // Read before the queue runs, while the closed sheet still exists. After settle() the view has
    // let go of it and the pointer must not be used.
    EXPECT_FALSE(opened->captureSession().isActive());
    desktop.settle();
    EXPECT_EQ(v.presetManagerView(), nullptr);

    // Closing the window closes the sheet and ends its session.
    v.requestPresetManager();
    ASSERT_NE(v.presetManagerView(), nullptr);
    window->close();
    desktop.settle();
    // Objects passed to deleteLater are destroyed once control is back in an event loop. Sending
    // the deferred deletions by hand makes that happen here, before the last checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(v.presetManagerView(), nullptr);
    EXPECT_FALSE(v.state().presetManagerPresented);
}
