// The preset library card over the real controller inside the main window: the
// menu's face and items, and what choosing a preset, "Manage Presets…" and
// "Clear Layout…" do.

#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/FolderNameDialog.h"
#include "TAV/windows/look/Theme.h"
#include "TAV/windows/presets/PresetLibraryCard.h"
#include "TAV/windows/presets/PresetManagerView.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

namespace tav::test {
namespace {

// Every test calls showWindow before card(), which reaches the card through the view of the open
// window.
class PresetLibraryCardTest : public WindowTest {
protected:
    PresetLibraryCard& card() { return *view->presetLibraryCard(); }
    /// The menu as it opens: its item texts, "-" for the divider, "✓" before the checked one.
    QStringList items()
    {
        // Rebuilding first makes the texts describe the layout as it is now and not as it was when
        // the menu was last filled.
        card().rebuildMenu();
        QStringList texts;
        for (const QAction* action : card().menu()->actions()) {
            if (action->isSeparator())
                texts << QStringLiteral("-");
            else
                texts << (action->data().isValid() && !action->icon().isNull() ? QStringLiteral("✓ ") : QString())
                        + action->text();
        }
        return texts;
    }
    // Compares the action's stored text, so the tick that items() puts in front must be left out
    // here, and a name with "&" has to be given as the menu holds it, "R&&D". A text that is not
    // found is recorded as a test failure.
    QAction* item(const QString& text)
    {
        card().rebuildMenu();
        for (QAction* action : card().menu()->actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << "no item " << qPrintable(text);
        return nullptr;
    }
};

const QString manage = QStringLiteral("Manage Presets…");
const QString clear = QStringLiteral("Clear Layout…");

TEST_F(PresetLibraryCardTest, AnEmptyLayoutAppliesAPresetAtOnce)
{
    TAVController& c = started();
    ContentView& v = showWindow(c);
    EXPECT_EQ(card().menuFace()->name(), QStringLiteral("Select preset"));
    // An empty layout has nothing to clear, so the menu ends with the manage item.
    EXPECT_EQ(items(), (QStringList{QStringLiteral("Starter"), QStringLiteral("Windows"), QStringLiteral("-"), manage}));

    item(QStringLiteral("Starter"))->trigger();
    // With nothing to lose, the preset goes in without an alert. The other tests show the alert
    // that appears once the layout holds something.
    EXPECT_EQ(v.state().activeAlert, std::nullopt);
    EXPECT_EQ(c.statusMessage(), QStringLiteral("Starter shortcut and folder layout applied."));
    EXPECT_EQ(card().menuFace()->name(), QStringLiteral("Starter"));
}

TEST_F(PresetLibraryCardTest, ItReportsAContentChangeOnlyWhenItsFaceOrItsLookChanges)
{
    TAVController& c = started();
    showWindow(c);
    // The spy is attached after the window is shown, so signals sent while it was being set up are
    // not counted.
    QSignalSpy changes(&card(), &PresetLibraryCard::contentChanged);
    card().refresh();
    card().refresh();
    EXPECT_EQ(changes.count(), 0);

    item(QStringLiteral("Starter"))->trigger();
    EXPECT_EQ(card().menuFace()->name(), QStringLiteral("Starter"));
    EXPECT_EQ(changes.count(), 1);

    card().setDark(true);
    // The name on the face is still "Starter", so this second signal comes from the changed look
    // alone.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(PresetLibraryCardTest, FoldersAloneOfferClearingAndEveryChoiceAsksFirst)
{
    // One folder and no shortcuts. That is enough to make the layout count as not empty, though
    // the face still says "Select preset" and not "Custom".
    TAVController& c = started({namedFolder(QStringLiteral("Work"), 0)}, {});
    ContentView& v = showWindow(c);
    EXPECT_EQ(card().menuFace()->name(), QStringLiteral("Select preset"));
    EXPECT_EQ(items().last(), clear);

    item(QStringLiteral("Windows"))->trigger();
    ASSERT_NE(v.alertDialog(), nullptr);
    EXPECT_EQ(v.state().activeAlert->kind(), ContentAlert::Kind::applyPreset);
    // The folder must still be there while the question is open, as choosing the preset changes
    // nothing by itself.
    EXPECT_EQ(c.folders().size(), 1);
    // Cancelling gets the first alert out of the way, so that the one checked next belongs to the
    // clear item.
    v.alertDialog()->cancelButton()->click();

    item(clear)->trigger();
    ASSERT_NE(v.alertDialog(), nullptr);
    EXPECT_EQ(v.alertDialog()->content().title, QStringLiteral("Clear Current Layout?"));
    v.alertDialog()->primaryButton()->click();
    EXPECT_TRUE(c.folders().isEmpty());
    EXPECT_FALSE(items().contains(clear));
}

TEST_F(PresetLibraryCardTest, TheStarterLayoutIsCheckedAndAnotherPresetReplacesItAfterConfirmation)
{
    TAVController& c = started();
    c.applyPreset(PresetOption::starter());
    ContentView& v = showWindow(c);
    EXPECT_EQ(card().menuFace()->name(), QStringLiteral("Starter"));
    EXPECT_EQ(items(), (QStringList{QStringLiteral("✓ Starter"), QStringLiteral("Windows"), QStringLiteral("-"),
                           manage, clear}));

    // The active preset again: nothing at all.
    const QString status = c.statusMessage();
    item(QStringLiteral("Starter"))->trigger();
    EXPECT_EQ(v.state().activeAlert, std::nullopt);
    EXPECT_EQ(c.statusMessage(), status);

    item(QStringLiteral("Windows"))->trigger();
    ASSERT_NE(v.alertDialog(), nullptr);
    EXPECT_EQ(v.alertDialog()->content().title, QStringLiteral("Apply Windows Preset?"));
    EXPECT_EQ(v.alertDialog()->primaryButton()->text(), QStringLiteral("Replace Layout"));
    v.alertDialog()->primaryButton()->click();
    EXPECT_EQ(c.statusMessage(), QStringLiteral("Windows shortcut and folder layout applied."));
    EXPECT_EQ(card().menuFace()->name(), QStringLiteral("Windows"));

    // One edit later the layout is no preset's.
    c.setShortcutEnabled(c.bindings()[0].id, !c.bindings()[0].isEnabled);
    // Switching one shortcut on or off is enough to stop the layout matching the preset. The tick
    // goes too, and choosing Windows again now asks, since it would overwrite that edit.
    EXPECT_EQ(card().menuFace()->name(), QStringLiteral("Custom"));
    EXPECT_FALSE(items().join(QLatin1Char(' ')).contains(QStringLiteral("✓")));
    item(QStringLiteral("Windows"))->trigger();
    EXPECT_NE(v.state().activeAlert, std::nullopt);
}

TEST_F(PresetLibraryCardTest, CustomPresetsFollowTheBuiltInsAndTheirNamesReadLiterally)
{
    TAVController& c = started();
    c.applyPreset(PresetOption::starter());
    c.savePreset(QStringLiteral("R&D"));
    c.savePreset(QStringLiteral("<b>Zeta</b>"));
    ContentView& v = showWindow(c);
    // The last save matches the layout in place, so it is the active one.
    EXPECT_EQ(card().menuFace()->name(), QStringLiteral("Starter"));
    // Both saved presets hold the same layout as Starter, yet Starter alone gets the tick. Qt
    // menus read a single "&" as the mark of a shortcut letter, so the name is stored as "R&&D" to
    // show as "R&D", while the angle brackets pass through unchanged.
    EXPECT_EQ(items(), (QStringList{QStringLiteral("✓ Starter"), QStringLiteral("Windows"), QStringLiteral("R&&D"),
                           QStringLiteral("<b>Zeta</b>"), QStringLiteral("-"), manage, clear}));
    item(manage)->trigger();
    EXPECT_TRUE(v.state().presetManagerPresented);
    ASSERT_NE(v.presetManagerView(), nullptr);
    EXPECT_TRUE(v.presetManagerView()->isVisible());
    // Dismissing the sheet must also reset the flag in the view's state, or the state would go on
    // saying that it is open.
    v.presetManagerView()->reject();
    EXPECT_FALSE(v.state().presetManagerPresented);

    // After clearing, the face asks again.
    c.clearLayout();
    EXPECT_EQ(card().menuFace()->name(), QStringLiteral("Select preset"));
    // A long name is cut to one line on the face.
    const QString longName = QString(110, QLatin1Char('W'));
    // The name is set on the face directly, so no preset has to be saved under it.
    card().menuFace()->setName(longName);
    EXPECT_TRUE(card().menuFace()->shownName().endsWith(QChar(0x2026)));
    EXPECT_LT(card().menuFace()->shownName().size(), longName.size());
}

TEST(PresetLibraryCardTables, TheFacesOutlineShowsTheKeyboardFocus)
{
    using Outline = PresetMenuFace::Outline;
    for (const bool dark : {false, true}) {
        const QColor ring = theme::buttonFocusRing(theme::ButtonRole::plain, dark);
        // The first argument is the keyboard focus and wins over the second: both focused cases
        // give the ring colour at width 2. Without focus the width is 1, and the second argument
        // raises the blue's opacity from 0.22 to 0.5.
        EXPECT_EQ(PresetMenuFace::outline(true, false, dark), (Outline{ring, 2}));
        EXPECT_EQ(PresetMenuFace::outline(true, true, dark), (Outline{ring, 2}));
        EXPECT_EQ(PresetMenuFace::outline(false, false, dark),
            (Outline{theme::withOpacity(theme::themeBlue(), 0.22), 1}));
        EXPECT_EQ(PresetMenuFace::outline(false, true, dark),
            (Outline{theme::withOpacity(theme::themeBlue(), 0.5), 1}));
    }
}

TEST(PresetLibraryCardTables, TheChoiceOfAPreset)
{
    const PresetOption& starter = PresetOption::starter();
    // The choice is made for Starter in every row. Being active is decided first, so an active
    // Starter gives nothing even on an empty layout. After that emptiness decides between applying
    // and asking, and another preset being active still means asking.
    const struct {
        std::optional<QString> active;
        bool empty;
        PresetChoice choice;
    } cases[] = {
        {starter.id, false, PresetChoice::nothing},
        {starter.id, true, PresetChoice::nothing},
        {std::nullopt, true, PresetChoice::applyNow},
        {std::nullopt, false, PresetChoice::confirm},
        {PresetOption::windows().id, false, PresetChoice::confirm},
    };
    for (const auto& c : cases)
        EXPECT_EQ(presetChoice(c.active, starter, c.empty), c.choice);
}

} // namespace
} // namespace tav::test
