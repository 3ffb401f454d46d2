/*
 * Checks how Qt input becomes the recorder's event records, and how a tap takes events out of a Qt
 * application. The translator is fed Qt events directly and carries state from one to the next,
 * the held modifiers and the unused part of a wheel turn, so the order of those cases matters. The
 * tap test sends events through QApplication to a real window and looks at both what the callback
 * saw and whether the event came back accepted.
 */
#include "platform/linux/InProcessEventTaps.h"

#include "platform/linux/LinuxRecorderPlatform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace tav::platform;

namespace {

// The modifiers are always empty, so any flags a case expects must come from the translator's own
// record of the keys that went down. A scan code of 0 leaves only the Qt key to go by.
QKeyEvent key(QEvent::Type type, int qtKey, quint32 scanCode = 0, bool repeat = false)
{
    return QKeyEvent(type, qtKey, Qt::NoModifier, scanCode, 0, 0, QString(), repeat);
}

} // namespace

TEST(InProcessEventTaps, TranslatesQtInputIntoEventRecords)
{
    // One translator serves all cases: Ctrl pressed in one is still held in the next. Moving or
    // removing a case changes the flags expected of those after it.
    QtInputTranslator translator;
    struct Case {
        const char* label;
        // A function and not a ready result, so each translation happens in the loop, in the order
        // of the table.
        std::function<std::optional<InputEvent>()> event;
        std::optional<InputEventType> type;
        qint64 keyCode = 0;
        quint64 flags = 0;
        bool repeat = false;
    };
    // Ctrl is the stored Command and Super the stored Control, so files keep their meaning.
    const quint64 leftCommand = EventFlag::command | EventFlag::leftCommandKey;
    // A held modifier sets two flags, one for its kind and one for the key on its side.
    const quint64 leftControl = EventFlag::control | EventFlag::leftControlKey;
    const Case cases[] = {
        {"K by its Qt key",
            [&] {
                auto e = key(QEvent::KeyPress, Qt::Key_K);
                return translator.translate(e);
            },
            InputEventType::keyDown, 40},
        {"K by its scan code (KEY_K 37 + 8) wins over the Qt key",
            [&] {
                // The two sources disagree on purpose: Qt says J, but scan code 45 is K, and the
                // expected code is 40, the same as in the case before.
                auto e = key(QEvent::KeyRelease, Qt::Key_J, 37 + 8);
                return translator.translate(e);
            },
            InputEventType::keyUp, 40},
        {"Ctrl goes down: a flags change of Command",
            [&] {
                auto e = key(QEvent::KeyPress, Qt::Key_Control);
                return translator.translate(e);
            },
            InputEventType::flagsChanged, 55, leftCommand},
        {"a repeated § under Ctrl",
            [&] {
                // The event itself carries no modifier; the Command flags are left from the Ctrl
                // press before it.
                auto e = key(QEvent::KeyPress, Qt::Key_section, 0, true);
                return translator.translate(e);
            },
            InputEventType::keyDown, 10, leftCommand, true},
        {"the key left of 1 on a US layout is §",
            [&] {
                auto e = key(QEvent::KeyRelease, Qt::Key_QuoteLeft);
                return translator.translate(e);
            },
            InputEventType::keyUp, 10, leftCommand},
        {"Super is Control",
            [&] {
                auto e = key(QEvent::KeyPress, Qt::Key_Meta);
                return translator.translate(e);
            },
            InputEventType::flagsChanged, 59, leftCommand | leftControl},
        {"Ctrl up leaves Super's Control",
            [&] {
                // Both Command flags go and both Control flags stay. The record still names the
                // key that changed, 55.
                auto e = key(QEvent::KeyRelease, Qt::Key_Control);
                return translator.translate(e);
            },
            InputEventType::flagsChanged, 55, leftControl},
        {"Alt by scan code (KEY_LEFTALT 56 + 8) is Option",
            [&] {
                // The Qt key is 0, so only the scan code, 56 + 8 = 64, can identify the key.
                auto e = key(QEvent::KeyPress, 0, 56 + 8);
                return translator.translate(e);
            },
            InputEventType::flagsChanged, 58, leftControl | EventFlag::option | EventFlag::leftOptionKey},
        {"AltGr is right Option",
            [&] {
                // The general Option flag was already set by Alt, so the right key adds only its
                // side flag.
                auto e = key(QEvent::KeyPress, Qt::Key_AltGr);
                return translator.translate(e);
            },
            InputEventType::flagsChanged, 61,
            leftControl | EventFlag::option | EventFlag::leftOptionKey | EventFlag::rightOptionKey},
        {"a media key has no stored code",
            [&] {
                auto e = key(QEvent::KeyPress, Qt::Key_VolumeUp);
                return translator.translate(e);
            },
            std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto e = c.event();
        // An ASSERT, because the lines below read the record and must not run when only one side
        // has a value.
        ASSERT_EQ(e.has_value(), c.type.has_value());
        if (!e)
            continue;
        EXPECT_EQ(e->type, *c.type);
        EXPECT_EQ(e->keyCode, c.keyCode);
        EXPECT_EQ(e->flags, c.flags);
        EXPECT_EQ(e->isAutorepeat, c.repeat);
    }
}

TEST(InProcessEventTaps, TranslatesButtonsAndWheels)
{
    QtInputTranslator translator;
    struct Case {
        Qt::MouseButton button;
        InputEventType down;
        qint64 number;
    };
    // Left and right have event types of their own. The others share otherMouseDown and are told
    // apart only by their number, from 2 up.
    const Case buttons[] = {{Qt::LeftButton, InputEventType::leftMouseDown, 0},
        {Qt::RightButton, InputEventType::rightMouseDown, 1},
        {Qt::MiddleButton, InputEventType::otherMouseDown, 2},
        {Qt::BackButton, InputEventType::otherMouseDown, 3},
        {Qt::ForwardButton, InputEventType::otherMouseDown, 4},
        {Qt::ExtraButton3, InputEventType::otherMouseDown, 5}};
    for (const Case& c : buttons) {
        SCOPED_TRACE(c.number);
        // The local position is (1, 2) and the global one (30, 40), so a record that took the
        // wrong one would show.
        QMouseEvent press(
            QEvent::MouseButtonPress, QPointF(1, 2), QPointF(30, 40), c.button, c.button, Qt::NoModifier);
        const auto e = translator.translate(press);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->type, c.down);
        EXPECT_EQ(e->mouseButton, c.number);
        EXPECT_EQ(e->location, QPointF(30, 40));
    }

    // A pixel delta makes the scroll continuous. Axis 1 is the vertical one and takes y = 12; axis
    // 2 takes x = -3.
    QWheelEvent pixels(QPointF(), QPointF(), QPoint(-3, 12), QPoint(0, 0), Qt::NoButton, Qt::NoModifier,
        Qt::ScrollUpdate, false);
    auto e = translator.translate(pixels);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->scrollIsContinuous);
    EXPECT_EQ(e->scrollPointDeltaAxis1, 12);
    EXPECT_EQ(e->scrollPointDeltaAxis2, -3);
    EXPECT_EQ(e->scrollPhase, ScrollPhase::changed);

    QWheelEvent momentum(QPointF(), QPointF(), QPoint(0, 5), QPoint(0, 0), Qt::NoButton, Qt::NoModifier,
        Qt::ScrollMomentum, false);
    EXPECT_EQ(translator.translate(momentum)->momentumPhase, MomentumPhase::continuing);

    // Angle deltas in eighths of a degree: 120 to a line, the rest kept for the next event.
    const int steps[] = {-240, 60, 60, 30};
    // Traced through: -240 is two lines down with no rest; 60 is half a line and is kept; the next
    // 60 makes 120, one line; the last 30 is kept again.
    const qint64 lines[] = {-2, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        QWheelEvent wheel(QPointF(), QPointF(), QPoint(), QPoint(0, steps[i]), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        e = translator.translate(wheel);
        EXPECT_FALSE(e->scrollIsContinuous);
        EXPECT_EQ(e->scrollLineDeltaAxis1, lines[i]) << i;
    }
}

TEST(InProcessEventTaps, ConsumesOnlyWhileATapIsEnabled)
{
    InProcessEventTaps taps;
    QWidget widget;
    widget.show();
    // A widget has no window handle until its native window is created, so show() must come first.
    QWindow& window = *widget.windowHandle();
    // Drops each task it is given. The callback still has to see the key, so the tap must call it
    // during the delivery and not through the queue.
    struct Queue final : tav::platform::Queue {
        void async(Task) override { }
        void asyncAfter(double, Task) override { }
        bool isCurrent() const override { return true; }
    };
    auto mainQueue = std::make_shared<Queue>();
    QList<qint64> seen;
    auto tap = taps.createSessionTap(
        TapPlacement::head, eventTypeBit(InputEventType::keyDown), [&](InputEvent& e) {
            seen.append(e.keyCode);
            return TapDecision::swallow;
        });
    ASSERT_TRUE(tap->attach(mainQueue));

    const auto press = [&](int qtKey) {
        QKeyEvent e(QEvent::KeyPress, qtKey, Qt::NoModifier);
        // A key event starts out accepted. Without this, isAccepted() would be true even when no
        // tap took the event.
        e.ignore();
        const bool consumed = QApplication::sendEvent(&window, &e);
        return consumed && e.isAccepted();
    };
    EXPECT_FALSE(press(Qt::Key_A)); // disabled: passed, not seen
    EXPECT_TRUE(seen.isEmpty());
    tap->setEnabled(true);
    EXPECT_TRUE(press(Qt::Key_K));
    // The same event delivered on to a widget is not seen twice.
    QKeyEvent toWidget(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier);
    // Qt passes a window's key event on to the widget as a new delivery. Seeing both would record
    // the key twice, so sending L straight to the widget must leave the list at K's 40.
    QApplication::sendEvent(&widget, &toWidget);
    EXPECT_EQ(seen, QList<qint64>{40});
    // A shortcut override is taken too, so no menu shortcut fires while recording.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
    // Cleared first for the same reason as in press(): only a tap that takes the event may turn it
    // back on.
    override.ignore();
    QApplication::sendEvent(&widget, &override);
    EXPECT_TRUE(override.isAccepted());
    tap->invalidate();
    EXPECT_FALSE(press(Qt::Key_J));
    // Still one entry: neither the shortcut override nor the key after invalidate() reached the
    // callback.
    EXPECT_EQ(seen, QList<qint64>{40});
}

TEST(InProcessEventTaps, QtModifiersBecomeFlags)
{
    // Qt's modifiers do not tell left from right, so only the general flags are expected here,
    // without those for a side.
    EXPECT_EQ(LinuxRecorderPlatform::flagsOfQtModifiers(Qt::ControlModifier), EventFlag::command);
    EXPECT_EQ(LinuxRecorderPlatform::flagsOfQtModifiers(Qt::MetaModifier), EventFlag::control);
    EXPECT_EQ(LinuxRecorderPlatform::flagsOfQtModifiers(Qt::AltModifier | Qt::ShiftModifier),
        EventFlag::option | EventFlag::shift);
}
