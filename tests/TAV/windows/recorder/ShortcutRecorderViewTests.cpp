/*
 * Drives the trigger and action recorders through a simulated desktop and checks what the user,
 * the host and assistive tools see. Mouse clicks and focus events reach the control through Qt,
 * while keys enter through the simulated input, so a recording competes with Finder for the same
 * keystrokes. Captured values come back through the host callback and the changed signal, and both
 * append to one log that shows their order. The desktop has to be settled, or a key script played,
 * before the log is read, because the refresh comes a turn later than the write.
 */
#include "TAV/windows/recorder/ShortcutRecorderView.h"

#include "TAV/model/ShortcutDisplayText.h"
#include "TAV/windows/recorder/ActionRecorderView.h"
#include "TAV/windows/recorder/ShortcutRecorderDisplay.h"
#include "TAV/windows/recorder/TriggerRecorderView.h"
#include "platform/sim/VirtualDesktop.h"

#include "support/QtPrinters.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tav;
using sim::Fault;
namespace display = ShortcutRecorderDisplay;

namespace {

// A window with a text field (focused first) and a trigger recorder below it.
struct RecorderWindow {
    RecorderWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        trigger = new TriggerRecorderView(services, false, [this](const std::optional<ShortcutTrigger>& t) {
            log.append(QStringLiteral("write ") + (t ? displayText(*t) : QStringLiteral("none")));
        });
        layout->addWidget(field);
        // The recorder is created without a parent; adding it to the window's layout makes the
        // window its owner.
        layout->addWidget(trigger);
        QObject::connect(
            trigger, &TriggerRecorderView::changed, [this] { log.append(QStringLiteral("refresh")); });
        window.show();
        window.activateWindow();
        field->setFocus();
        // Activation and focus arrive as events, so they are processed here to give the tests a
        // settled starting point.
        QApplication::processEvents();
    }

    ShortcutRecorderView& control() { return trigger->control(); }

    sim::VirtualDesktop desktop;
    // Built from desktop, so it must stay declared after it; the window comes later still and is
    // destroyed before both.
    platform::RecorderPlatform services = desktop.recorderPlatform();
    QWidget window;
    QLineEdit* field = nullptr;
    TriggerRecorderView* trigger = nullptr;
    QStringList log;
};

} // namespace

TEST(ShortcutRecorderView, AClickStartsRecordingAndTakesTheFocus)
{
    RecorderWindow w;
    EXPECT_EQ(w.control().sizeHint(), QSize(320, 44));
    QTest::mouseClick(&w.control(), Qt::LeftButton);
    EXPECT_TRUE(w.control().isFirstResponder());
    EXPECT_TRUE(w.control().hasFocus());
    EXPECT_EQ(w.desktop.input().taps().size(), 1);

    // The host gets the value at once and refreshes one main-queue turn later.
    w.desktop.input().keyDown(55);
    w.desktop.input().keyDown(40);
    w.desktop.settle();
    EXPECT_EQ(w.log, (QStringList{"write ⌘K", "refresh"}));
    w.desktop.play(QStringLiteral("-k -cmd 1s"));
    EXPECT_FALSE(w.control().isFirstResponder());
    EXPECT_FALSE(w.control().hasFocus());
    EXPECT_TRUE(w.desktop.input().taps().isEmpty());
}

TEST(ShortcutRecorderView, AFailedStartShowsTheTextAndLeavesTheFocus)
{
    RecorderWindow w;
    // Both tap placements are made to fail, so the click has no way to start a recording.
    w.desktop.input().setFault(Fault::tapCreationAtHead, true);
    w.desktop.input().setFault(Fault::tapCreationAtTail, true);
    QTest::mouseClick(&w.control(), Qt::LeftButton);
    EXPECT_FALSE(w.control().isFirstResponder());
    EXPECT_TRUE(w.field->hasFocus());
    EXPECT_EQ(display::displayText(w.control().recorder(), false),
        ShortcutRecorder::tapRefusedDespiteAccessText(platform::DesktopVocabulary::macOS()));
}

TEST(ShortcutRecorderView, LosingTheWindowEndsTheRecordingButTheOwnPopupDoesNot)
{
    struct Case {
        Qt::FocusReason reason;
        bool keepsRecording;
    };
    const Case cases[] = {{Qt::PopupFocusReason, true}, {Qt::ActiveWindowFocusReason, false},
        {Qt::TabFocusReason, false}, {Qt::OtherFocusReason, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.reason));
        RecorderWindow w;
        QTest::mouseClick(&w.control(), Qt::LeftButton);
        ASSERT_TRUE(w.control().isFirstResponder());
        // The event is sent by hand with a chosen reason, so that reason alone separates the
        // cases.
        QFocusEvent out(QEvent::FocusOut, c.reason);
        QApplication::sendEvent(&w.control(), &out);
        EXPECT_EQ(w.control().isFirstResponder(), c.keepsRecording);
        w.desktop.play(QStringLiteral("k"));
        // A live recording swallows the k, so the host gets a write and Finder nothing; an ended
        // one leaves the log empty and lets Finder see "+k -k".
        EXPECT_EQ(w.log.isEmpty(), !c.keepsRecording);
        EXPECT_EQ(
            w.desktop.delivered(w.desktop.finder()), c.keepsRecording ? QString() : QStringLiteral("+k -k"));
    }
}

TEST(ShortcutRecorderView, AccessibilityFollowsTheInterpretationAtOnce)
{
    RecorderWindow w;
    // Queried once and read again after setValue, so the texts must come from the control's
    // current state and not from a copy made here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&w.control());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Shortcut trigger recorder");
    EXPECT_EQ(accessible->text(QAccessible::Value), "Not set");

    const auto trigger = ShortcutTrigger::keyboard({10, 38}, {});
    w.trigger->setValue(trigger, ShortcutTriggerInterpretation::sectionAsHyper());
    EXPECT_EQ(accessible->text(QAccessible::Name), "Section as Hyper trigger recorder");
    EXPECT_EQ(accessible->text(QAccessible::Help),
        display::triggerAccessibilityHelp(ShortcutTriggerInterpretation::sectionAsHyper()));
    EXPECT_EQ(accessible->text(QAccessible::Value),
        accessibilityText(trigger, ShortcutTriggerInterpretation::sectionAsHyper()));

    // The action recorder.
    ActionRecorderView action(w.services, false, {});
    QAccessibleInterface* actionAccessible = QAccessible::queryAccessibleInterface(&action.control());
    EXPECT_EQ(actionAccessible->text(QAccessible::Name), "Shortcut action recorder");
    EXPECT_EQ(actionAccessible->text(QAccessible::Value), "Not set");
    action.setValue(ShortcutAction::keyboard(96, {}));
    EXPECT_EQ(actionAccessible->text(QAccessible::Value), "F5");
}

TEST(ShortcutRecorderView, TheEditorsRefreshDoesNotDisturbARecording)
{
    RecorderWindow w;
    QTest::mouseClick(&w.control(), Qt::LeftButton);
    // Key 38 is J and stays down through the refresh below, which leaves the recorder waiting for
    // its release.
    w.desktop.input().keyDown(38);
    w.desktop.settle();
    // The editor writes the captured value back, as every refresh does.
    w.trigger->setValue(ShortcutTrigger::keyboard({38}, {}), ShortcutTriggerInterpretation::literal());
    EXPECT_TRUE(w.control().recorder().pendingRelease());
    // K can extend the value to "J + K" only if the write-back left the first step and the running
    // recording alone.
    w.desktop.play(QStringLiteral("-j k"));
    EXPECT_EQ(w.log, (QStringList{"write J", "refresh", "write J + K", "refresh"}));
}
