// The shortcut editor sheet over the real controller on the virtual desktop:
// opened from the main window, recorded through the virtual desktop's input,
// saved through the controller, and what its cards show for the state.

#include "TAV/windows/editor/BindingEditorView.h"

#include "TAV/controller/TAVController.h"
#include "TAV/windows/recorder/ActionRecorderView.h"
#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/editor/ApplicationChooser.h"
#include "TAV/windows/FolderNameDialog.h"
#include "TAV/windows/workspace/ShortcutWorkspace.h"
#include "TAV/windows/look/Theme.h"
#include "TAV/windows/look/ToggleSwitch.h"
#include "TAV/windows/recorder/TriggerRecorderView.h"
#include "platform/sim/SimApplicationBundleReader.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace tav::test {
namespace {

/// Answers the next opening with `answer`, remembering where it started.
class ScriptedChooser final : public ApplicationChooser {
public:
    // The answer is delivered inside this call, so a test can check the sheet on the line after
    // chooseApplications() without settling the desktop first.
    void open(QWidget*, const QString& startFolder, Answer answer) override
    {
        startFolders << startFolder;
        answer(next);
    }
    // Stays in place after an opening, so a second opening without a new value would give the same
    // paths again.
    QStringList next;
    QStringList startFolders;
};

class BindingEditorViewTest : public WindowTest {
protected:
    // Puts the recorder, chooser and bundle reader in place before the window is shown, then opens
    // the sheet through the same action a user triggers. The returned reference belongs to the
    // view and is good only while that sheet stays open, so tests that open a second sheet fetch
    // it again through view->bindingEditor().
    BindingEditorView& openNewShortcut(
        const QList<ShortcutFolder>& folders = {}, const QList<ShortcutBinding>& bindings = {})
    {
        // The recorders record through the global input, as with access granted.
        setPermissions(true, true);
        recorder = &recorderServices;
        applicationChooser = &chooser;
        applicationBundles = &bundles;
        shown(folders, bindings);
        // With folders given, the first one is opened before the action is triggered, so the new
        // shortcut belongs to that folder. Without folders the sheet opens from wherever the
        // window starts.
        if (!folders.isEmpty())
            view->openFolder(folders.first().id);
        view->workspace()->addShortcutAction()->trigger();
        EXPECT_NE(view->bindingEditor(), nullptr);
        return *view->bindingEditor();
    }

    // The click puts the recorder's control into recording; the keys then go to the virtual
    // desktop's input rather than to the widget, so the test covers the path through the input
    // taps. Recording again on the same sheet replaces the earlier trigger.
    void recordTrigger(BindingEditorView& sheet, QList<qint64> keys)
    {
        QTest::mouseClick(&sheet.triggerRecorder()->control(), Qt::LeftButton);
        press(keys);
    }
    void recordAction(BindingEditorView& sheet, QList<qint64> keys)
    {
        QTest::mouseClick(&sheet.actionRecorder()->control(), Qt::LeftButton);
        press(keys);
    }
    // Plays one key combination. The keys go down in list order and are all held while the desktop
    // settles, so the recorder sees them together, then they come up in reverse. For {command,
    // keyK} the input gets down 55, down 40, up 40, up 55.
    void press(const QList<qint64>& keys)
    {
        for (qint64 key : keys)
            desktop.input().keyDown(key);
        desktop.settle();
        for (auto it = keys.crbegin(); it != keys.crend(); ++it)
            desktop.input().keyUp(*it);
        // The desktop's own clock runs on for a second before the caller looks at what was
        // recorded.
        desktop.play(QStringLiteral("1s"));
    }

    // Reads the controller's list rather than the sheet or the workspace, so it shows what a save
    // really stored, in stored order.
    QStringList bindingNames() const
    {
        QStringList names;
        for (const ShortcutBinding& binding : controller->bindings())
            names << binding.name;
        return names;
    }

    // A member rather than a local in openNewShortcut, because the fixture keeps a pointer to it
    // after that function returns.
    platform::RecorderPlatform recorderServices = desktop.recorderPlatform();
    ScriptedChooser chooser;
    platform::SimApplicationBundleReader bundles;
};

// macOS virtual key codes, used both as the input played and as the keys expected in the recorded
// state. keyA is 0, so zero is a real key here and can't stand for "no key".
constexpr qint64 command = 55, shift = 56, control = 59, keyA = 0, keyK = 40, key1 = 18, key2 = 19,
                 section = 10;

// The height is bounded at both ends. A visible height of 800 gives 730, while 560 and 400 both
// give 520, so the lower bound wins even when the sheet is then taller than the screen. With no
// screen height known the result is 730, the same as for 800.
TEST(BindingEditorViewSize, TheSheetHeightFollowsTheVisibleScreenHeight)
{
    const struct {
        std::optional<int> visible;
        int height;
    } cases[] = {{1000, 780}, {800, 730}, {560, 520}, {400, 520}, {std::nullopt, 730}};
    // The failing case is named by its screen height, with -1 standing for the case without one.
    for (const auto& c : cases)
        EXPECT_EQ(BindingEditorView::preferredSheetHeight(c.visible), c.height) << c.visible.value_or(-1);
}

// Follows one shortcut from the empty sheet to the stored list, checking after each step which
// controls have become available.
TEST_F(BindingEditorViewTest, AShortcutAddedInsideAFolderIsRecordedOnTheDesktopAndSaved)
{
    setPermissions(true, true);
    const ShortcutFolder work = namedFolder(QStringLiteral("Work"), 0);
    BindingEditorView& sheet = openNewShortcut({work});
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.width(), BindingEditorView::sheetWidth);
    // An open sheet keeps the controller paused with its listener off, so the keys recorded below
    // aren't handled as live shortcuts.
    EXPECT_EQ(controller->statusMessage(), paused);
    EXPECT_FALSE(controller->listenerActive());
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Add Shortcut"));
    EXPECT_EQ(sheet.saveButton()->text(), QStringLiteral("Add Shortcut"));
    // Nothing has been recorded yet: saving needs a trigger, an action and a name, and the hold
    // switch needs a trigger it can apply to.
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    EXPECT_FALSE(sheet.kindBadge()->isVisible());
    EXPECT_EQ(sheet.activationText()->text(), QStringLiteral("Normal Press"));
    EXPECT_FALSE(sheet.holdSwitch()->isEnabled());

    recordTrigger(sheet, {command, keyK});
    // Command is taken out of the key list and becomes a modifier flag, so {55, 40} is stored as
    // key 40 with the command modifier.
    EXPECT_EQ(sheet.state().trigger, ShortcutTrigger::keyboard({keyK}, ShortcutModifiers::command));
    EXPECT_TRUE(sheet.kindBadge()->isVisible());
    EXPECT_TRUE(sheet.holdSwitch()->isEnabled());
    recordAction(sheet, {control, shift, keyA});
    // An assertion rather than an expectation, because the next check dereferences the optional
    // action.
    ASSERT_TRUE(sheet.state().action);
    EXPECT_EQ(*sheet.state().action,
        ShortcutAction::keyboard(keyA, ShortcutModifiers::control | ShortcutModifiers::shift));
    // Only the name is missing now, and the footer says so.
    EXPECT_EQ(sheet.footerMessageText()->text(), QStringLiteral("Give this shortcut a name."));
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    // The spaces around the name are typed on purpose: the stored name checked further down is
    // "Palette", so saving trims it.
    QTest::keyClicks(sheet.nameField(), QStringLiteral("  Palette  "));
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    EXPECT_FALSE(sheet.footerMessage()->isVisible());
    EXPECT_TRUE(sheet.summaryRow()->isVisible());

    sheet.saveButton()->click();
    desktop.settle();
    EXPECT_EQ(view->bindingEditor(), nullptr);
    // The view's request has to be cleared together with the sheet, otherwise its state would
    // still ask for an open editor.
    EXPECT_EQ(view->state().editorRequest, std::nullopt);
    ASSERT_EQ(bindingNames(), QStringList{QStringLiteral("Palette")});
    EXPECT_EQ(controller->bindings()[0].folderID, work.id);
    EXPECT_EQ(view->shownShortcuts().size(), 1);
    // The session ended with the sheet, so the engine runs again.
    EXPECT_TRUE(controller->listenerActive());
    EXPECT_NE(controller->statusMessage(), paused);
}

TEST_F(BindingEditorViewTest, ARefusedSaveShowsTheSentenceInRedAndKeepsEveryField)
{
    // The unreadable file has to be in place before the window is shown, since it is what makes
    // the controller refuse the save later.
    writeGarbage(QStringLiteral("shortcuts.json"));
    BindingEditorView& sheet = openNewShortcut();
    // Trigger, action and name are all filled in, so the sheet's own validation passes and the
    // refusal can come only from the controller.
    recordTrigger(sheet, {command, keyK});
    sheet.selectBuiltInAction(ShortcutAction::Kind::openFinder);
    QTest::keyClicks(sheet.nameField(), QStringLiteral("Kept"));
    const BindingEditorState before = sheet.state();
    sheet.saveButton()->click();
    // The same sheet must still be open, not a fresh one in its place; the checks below also go on
    // using this reference.
    ASSERT_EQ(view->bindingEditor(), &sheet);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.footerMessageText()->text(),
        QStringLiteral("Shortcuts are read-only until TAV's saved-shortcut error is resolved."));
    EXPECT_EQ(sheet.footerMessageText()->palette().color(QPalette::WindowText), theme::systemRed(false));
    EXPECT_EQ(sheet.footerMessage()->accessibleName(),
        QStringLiteral(
            "Shortcut validation: Shortcuts are read-only until TAV's saved-shortcut error is resolved."));
    // The fields are still valid after the refusal, so the user can try to save again.
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("Kept"));
    EXPECT_EQ(sheet.state().trigger, before.trigger);
    EXPECT_EQ(sheet.state().action, before.action);
    EXPECT_TRUE(controller->bindings().isEmpty());
}

TEST_F(BindingEditorViewTest, EscapeCancelsAndReturnSavesOnlyWhenValid)
{
    // A pointer rather than a reference, because the test opens a second sheet and has to point to
    // that one.
    BindingEditorView* sheet = &openNewShortcut();
    QTest::keyClicks(sheet->nameField(), QStringLiteral("Gone"));
    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    desktop.settle();
    EXPECT_EQ(view->bindingEditor(), nullptr);
    EXPECT_TRUE(controller->bindings().isEmpty());
    EXPECT_NE(controller->statusMessage(), paused);

    // Asks the view directly this time: openNewShortcut() would set up and show the window all
    // over again.
    view->requestNewShortcut();
    sheet = view->bindingEditor();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->nameField(), QStringLiteral("Finder"));
    // Return does nothing while the save button is disabled.
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_EQ(view->bindingEditor(), sheet);
    // With the name already typed, the trigger and the built-in action complete the sheet, and the
    // same Return key that did nothing before now saves.
    recordTrigger(*sheet, {command, key1});
    sheet->selectBuiltInAction(ShortcutAction::Kind::openFinder);
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    desktop.settle();
    EXPECT_EQ(view->bindingEditor(), nullptr);
    EXPECT_EQ(bindingNames(), QStringList{QStringLiteral("Finder")});
}

// Tab goes round the sheet's controls, each a stop that shows itself, and never to the cards'
// scroll area.
TEST_F(BindingEditorViewTest, TabGoesRoundTheControlsAndNoBlankStop)
{
    BindingEditorView& sheet = openNewShortcut();
    // Qt reports a focus widget only for the active window, so the loop below needs the sheet to
    // be active before it starts.
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    sheet.nameField()->setFocus(Qt::TabFocusReason);
    QList<QWidget*> stops;
    // The starting field isn't recorded as a stop, so finding it in the list afterwards proves
    // that Tab went all the way round. Twenty presses have to be enough for one full round; a
    // sheet with more stops would need a higher count.
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        stops << QApplication::focusWidget();
    }
    for (QWidget* stop : std::as_const(stops))
        EXPECT_FALSE(qobject_cast<QScrollArea*>(stop))
            << "the cards' scroll area is a stop that shows nothing";
    EXPECT_TRUE(stops.contains(sheet.nameField()));
    // Either the recorder or the control inside it may take the focus, and both count as the
    // recorder's stop.
    EXPECT_TRUE(
        stops.contains(&sheet.triggerRecorder()->control()) || stops.contains(sheet.triggerRecorder()));
}

TEST_F(BindingEditorViewTest, AnEditKeepsItsFolderAndClosingTheWindowEndsTheSheet)
{
    const ShortcutFolder work = namedFolder(QStringLiteral("Work"), 0);
    ShortcutBinding stored = keyShortcut(1, QStringLiteral("Stored"));
    stored.folderID = work.id;
    // Used here just to show the window with the folder and the stored shortcut; the new-shortcut
    // sheet it opens is dismissed so that the edit can open its own.
    openNewShortcut({work}, {stored}).reject();
    desktop.settle();
    view->editShortcut(stored);
    BindingEditorView* sheet = view->bindingEditor();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Edit Shortcut"));
    EXPECT_EQ(sheet->saveButton()->text(), QStringLiteral("Save Changes"));
    sheet->nameField()->setText(QStringLiteral("Renamed"));
    sheet->saveButton()->click();
    desktop.settle();
    EXPECT_EQ(view->bindingEditor(), nullptr);
    // A list of exactly one name shows that the edit replaced the stored shortcut instead of
    // adding a second one.
    ASSERT_EQ(bindingNames(), QStringList{QStringLiteral("Renamed")});
    EXPECT_EQ(controller->bindings()[0].folderID, work.id);

    view->editShortcut(controller->bindings()[0]);
    ASSERT_NE(view->bindingEditor(), nullptr);
    // Closing the main window under an open sheet must end the sheet's session too, or the
    // controller would stay paused.
    window->close();
    desktop.settle();
    EXPECT_EQ(view->bindingEditor(), nullptr);
    EXPECT_NE(controller->statusMessage(), paused);
}

TEST_F(BindingEditorViewTest, ABuiltInActionChosenWhileTheActionRecorderRecordsEndsTheRecordingFirst)
{
    BindingEditorView& sheet = openNewShortcut();
    QTest::mouseClick(&sheet.actionRecorder()->control(), Qt::LeftButton);
    // Being first responder is how the control shows that it is recording, and the input taps
    // exist for as long as it does. Both are checked before the menu is used, so that their
    // absence afterwards means something.
    ASSERT_TRUE(sheet.actionRecorder()->control().isFirstResponder());
    EXPECT_FALSE(desktop.input().taps().isEmpty());
    QMenu* menu = sheet.builtInActionButton()->menu();
    QStringList titles;
    // Separators are written as dashes so that the comparison covers the grouping of the menu as
    // well as its titles.
    for (QAction* action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(titles,
        (QStringList{"Switch Input Language", "Open Finder", "—", "Increase Volume", "Decrease Volume", "—",
            "Horizontal Scroll Left", "Horizontal Scroll Right"}));
    // Index 1 is "Open Finder", as the list above confirms.
    menu->actions()[1]->trigger();
    EXPECT_FALSE(sheet.actionRecorder()->control().isFirstResponder());
    EXPECT_TRUE(desktop.input().taps().isEmpty());
    EXPECT_EQ(sheet.state().action, ShortcutAction::simple(ShortcutAction::Kind::openFinder));
    // No trigger yet: no summary.
    EXPECT_FALSE(sheet.summaryRow()->isVisible());
}

// Takes one sheet through a chord, a single key and a Hyper trigger in turn, so each step also
// checks that the leftovers of the previous trigger are gone.
TEST_F(BindingEditorViewTest, TheTriggerOptionsFollowTheRecordedTriggerAndTheHyperSwitch)
{
    BindingEditorView& sheet = openNewShortcut();
    // Two keys besides the modifier make a chord, which can't be held to trigger: the switch is
    // disabled and the reason appears in its place.
    recordTrigger(sheet, {command, key1, key2});
    // If nothing was recorded, the failure prints what the recorder's control was reporting at
    // that moment.
    ASSERT_TRUE(sheet.state().trigger) << qPrintable(sheet.triggerRecorder()->control().accessibilityValue());
    EXPECT_EQ(sheet.kindBadge()->text(), QStringLiteral("Keyboard chord"));
    EXPECT_FALSE(sheet.holdSwitch()->isEnabled());
    EXPECT_EQ(sheet.holdSwitchLabel()->palette().color(QPalette::WindowText), theme::switchLabelColor(false, view->isDark()));
    EXPECT_TRUE(sheet.holdReason()->isVisible());
    EXPECT_EQ(sheet.holdReason()->text(),
        QStringLiteral("Hold to Trigger is available for a single key, modifier-only "
                       "trigger, or supported mouse button—not multi-key keyboard chords."));

    recordTrigger(sheet, {keyK});
    EXPECT_TRUE(sheet.holdSwitch()->isEnabled());
    EXPECT_EQ(sheet.holdSwitchLabel()->palette().color(QPalette::WindowText), theme::switchLabelColor(true, view->isDark()));
    EXPECT_FALSE(sheet.holdReason()->isVisible());
    sheet.holdSwitch()->click();
    EXPECT_EQ(sheet.activationText()->text(), QStringLiteral("Hold to Trigger"));
    ASSERT_TRUE(sheet.holdStepper()->isVisible());
    EXPECT_EQ(sheet.holdStepper()->text(), QStringLiteral("1s"));
    // One step is a quarter of a second and the range is 0.5 to 3 seconds. From 1 one step gives
    // 1.25; twenty more would reach 6.25 and stop at 3; twenty back would reach -2 and stop at
    // 0.5.
    sheet.holdStepper()->stepBy(1);
    EXPECT_EQ(sheet.state().holdDuration, 1.25);
    sheet.holdStepper()->stepBy(20);
    EXPECT_EQ(sheet.state().holdDuration, 3.0);
    sheet.holdStepper()->stepBy(-20);
    EXPECT_EQ(sheet.state().holdDuration, 0.5);

    // Turning Hyper on drops the hold activation chosen above and swaps the action card for the
    // output card, since the output follows from the trigger.
    sheet.hyperSwitch()->click();
    EXPECT_EQ(
        sheet.subtitleLabel()->text(), QStringLiteral("Turn § + one key into a Hyper keyboard shortcut."));
    EXPECT_EQ(sheet.activationText()->text(), QStringLiteral("Normal Press"));
    EXPECT_FALSE(sheet.actionCard()->isVisible());
    EXPECT_TRUE(sheet.hyperOutputCard()->isVisible());
    // No action is recorded anywhere in this test, yet the summary appears at the end: a Hyper
    // trigger is complete without one.
    recordTrigger(sheet, {section, key1});
    EXPECT_EQ(sheet.kindBadge()->text(), QStringLiteral("§ Hyper Output"));
    EXPECT_EQ(sheet.holdReason()->text(),
        QStringLiteral(
            "Hyper sends its generated keyboard shortcut immediately, so Hold to Trigger is unavailable."));
    // The placeholder must have given way to the generated shortcut.
    EXPECT_NE(sheet.hyperOutputText()->text(), QStringLiteral("Record § + one key"));
    EXPECT_TRUE(sheet.hyperOutputField()->accessibleName().startsWith(QStringLiteral("Hyper output: ")));
    EXPECT_TRUE(sheet.summaryRow()->isVisible());
}

TEST_F(BindingEditorViewTest, AClickOnTheHoldStepperGivesItTheFocusAndTheArrowKeysStepIt)
{
    BindingEditorView& sheet = openNewShortcut();
    // A single key comes first because the hold switch stays disabled without a suitable trigger,
    // and the stepper shows only once the switch is on.
    recordTrigger(sheet, {keyK});
    sheet.holdSwitch()->click();
    QSpinBox& stepper = *sheet.holdStepper();
    ASSERT_TRUE(stepper.isVisible());
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));

    // The arrows are drawn by the style and aren't widgets of their own, so the style has to be
    // asked where the up arrow lies. The option describes the stepper with both arrows present and
    // enabled, to get the same layout as on screen.
    QStyleOptionSpinBox option;
    option.initFrom(&stepper);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.buttonSymbols = stepper.buttonSymbols();
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect up = stepper.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, &stepper);
    QTest::mouseClick(&stepper, Qt::LeftButton, {}, up.center());
    EXPECT_EQ(sheet.state().holdDuration, 1.25);
    // A spin box can hold the focus itself or through the line edit inside it, so both are
    // accepted.
    const auto focusIsOnTheStepper = [&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == &stepper || stepper.isAncestorOf(focus));
    };
    ASSERT_TRUE(focusIsOnTheStepper()) << "the click left the focus elsewhere, where the arrows scroll";
    // Starts from the 1.25 left by the click: Up gives 1.5 and Down returns to 1.25. The focus is
    // checked after each key, because the next key is sent to whichever widget has it.
    for (const auto& [key, expected] : {std::pair{Qt::Key_Up, 1.5}, std::pair{Qt::Key_Down, 1.25}}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(sheet.state().holdDuration, expected);
        ASSERT_TRUE(focusIsOnTheStepper()) << "the step took the focus away";
    }
}

TEST_F(BindingEditorViewTest, ChosenApplicationsAreReadThroughTheBundleReader)
{
    QTemporaryDir folder;
    // Makes an application the reader can answer for: a real .app folder and a real executable
    // file on disk, plus the record registered under the bundle's path. Passing no identifier
    // gives a bundle that fails validation.
    const auto bundle = [&](const QString& name, std::optional<QString> identifier) {
        const QString path = folder.filePath(name + QStringLiteral(".app"));
        QDir().mkpath(path);
        const QString executable = folder.filePath(name);
        QFile file(executable);
        file.open(QIODevice::WriteOnly);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        bundles.setBundle(path, {identifier, name, std::nullopt, executable, true, std::nullopt});
        return path;
    };
    const QString mail = bundle(QStringLiteral("Mail"), QStringLiteral("com.example.mail"));
    const QString notes = bundle(QStringLiteral("Notes"), QStringLiteral("com.example.notes"));
    const QString broken = bundle(QStringLiteral("Broken"), std::nullopt);

    BindingEditorView& sheet = openNewShortcut();
    sheet.specificApplicationsSegment()->click();
    EXPECT_TRUE(sheet.applicationsPanel()->isVisible());
    EXPECT_FALSE(sheet.applicationCount()->isVisible());
    // Trigger, action and applications are missing as well, but the footer names one problem at a
    // time and the name comes first.
    EXPECT_EQ(sheet.footerMessageText()->text(), QStringLiteral("Give this shortcut a name."));

    // One bad bundle rejects the whole choice: Mail is valid, yet it isn't added either.
    chooser.next = {mail, broken};
    sheet.chooseApplications();
    EXPECT_TRUE(sheet.state().selectedApplications.isEmpty());
    EXPECT_EQ(sheet.applicationMessage()->text(),
        QStringLiteral("TAV could not validate one or more selected application bundles."));
    // A good choice after a failed one adds both applications and clears the earlier message.
    chooser.next = {mail, notes};
    sheet.chooseApplications();
    ASSERT_EQ(sheet.state().selectedApplications.size(), 2);
    EXPECT_EQ(sheet.applicationCount()->text(), QStringLiteral("2 selected"));
    EXPECT_FALSE(sheet.applicationMessageRow()->isVisible());
    // Notes is already in the list, so choosing it again adds nothing and says why; the count of
    // three after Finder is added confirms it.
    chooser.next = {notes};
    sheet.chooseApplications();
    EXPECT_EQ(sheet.applicationMessage()->text(), QStringLiteral("That application is already selected."));
    // Without a metadata cache nothing is resolved: the chooser starts in the applications folder.
    EXPECT_EQ(
        chooser.startFolders.last(), QString::fromUtf8(FileDialogApplicationChooser::applicationsFolder));

    sheet.addFinder();
    EXPECT_EQ(sheet.applicationCount()->text(), QStringLiteral("3 selected"));
    QStringList removeNames;
    QToolButton* removeMail = nullptr;
    // The panel's other tool buttons are the remove buttons, one for each selected application in
    // the order they were added. They are told apart by accessible name.
    for (QToolButton* button : sheet.applicationsPanel()->findChildren<QToolButton*>()) {
        if (button == sheet.addApplicationButton())
            continue;
        removeNames << button->accessibleName();
        if (button->accessibleName() == QStringLiteral("Remove Mail"))
            removeMail = button;
    }
    EXPECT_EQ(removeNames, (QStringList{"Remove Mail", "Remove Notes", "Remove Finder"}));
    ASSERT_NE(removeMail, nullptr);
    removeMail->click();
    EXPECT_EQ(sheet.state().selectedApplications.size(), 2);
    // Going back to all applications hides the panel but keeps the two remaining entries, so
    // switching again wouldn't lose the selection.
    sheet.allApplicationsSegment()->click();
    EXPECT_FALSE(sheet.applicationsPanel()->isVisible());
    EXPECT_EQ(sheet.state().selectedApplications.size(), 2);
}

} // namespace
} // namespace tav::test
