/*
 * Builds a window that stacks one recorder control per entry of a state table, each wired to its
 * own simulated desktop. For each row the builder creates the desktop, takes platform services
 * from it, sets up the control, shows it, and only then starts recording if the row asks for it.
 * The strip widget holds the desktops and services, so that they remain after the builder returns.
 */
#include "RecorderStrip.h"

#include "TAV/windows/recorder/ShortcutRecorderView.h"
#include "TAV/windows/look/Theme.h"
#include "platform/sim/VirtualDesktop.h"

#include <QPainter>
#include <QVBoxLayout>

#include <list>

namespace tav::tools {

namespace {

struct State {
    ShortcutRecorder::Mode mode;
    ShortcutTriggerInterpretation interpretation;
    std::optional<ShortcutTrigger> trigger;
    std::optional<ShortcutAction> action;
    /// Null: idle; else played after the click that starts recording.
    const char* script;
    // Takes precedence over script: a row with this set starts recording under faults and plays
    // nothing.
    bool fail = false;
};

class Strip final : public QWidget {
public:
    explicit Strip(bool dark)
        : m_dark(dark)
    {
    }
    // A list keeps its elements in place as it grows, so references taken for earlier rows stay
    // valid; a vector could move them.
    std::list<sim::VirtualDesktop> desktops;
    std::list<platform::RecorderPlatform> services;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), theme::themeBackground(m_dark, rect()));
    }

private:
    bool m_dark;
};

} // namespace

std::unique_ptr<QWidget> makeRecorderStrip(bool dark)
{
    using Mode = ShortcutRecorder::Mode;
    const auto literal = ShortcutTriggerInterpretation::literal();
    const auto hyper = ShortcutTriggerInterpretation::sectionAsHyper();
    const State states[] = {
        {Mode::trigger, literal, {}, {}, nullptr},
        {Mode::trigger, literal, ShortcutTrigger::keyboard({40}, ShortcutModifiers::command), {}, nullptr},
        {Mode::trigger, literal, {}, {}, ""},
        {Mode::trigger, literal, {}, {}, "+cmd"},
        {Mode::trigger, literal, {}, {}, "j +k"},
        {Mode::trigger, literal, {}, {}, "+opt wheel:1"},
        {Mode::trigger, hyper, ShortcutTrigger::keyboard({10, 38}, {}), {}, nullptr},
        {Mode::trigger, literal, {}, {}, nullptr, true},
        {Mode::action, literal, {}, {}, nullptr},
        {Mode::action, literal, {}, ShortcutAction::keyboard(0, ShortcutModifiers::command), nullptr},
        {Mode::action, literal, {}, {}, ""},
        {Mode::action, literal, {}, {}, "+cmd +shift"},
        {Mode::action, literal, {}, {}, "+esc"},
    };
    auto strip = std::make_unique<Strip>(dark);
    auto* layout = new QVBoxLayout(strip.get());
    layout->setContentsMargins(16, 16, 16, 16);
    // Thirteen rows leave twelve gaps, so spacing and margins add 12 * 10 + 2 * 16 = 152 pixels to
    // the controls' heights.
    layout->setSpacing(10);
    for (const State& s : states) {
        sim::VirtualDesktop& desktop = strip->desktops.emplace_back();
        platform::RecorderPlatform& services = strip->services.emplace_back(desktop.recorderPlatform());
        auto* control = new ShortcutRecorderView(s.mode, services, dark, strip.get());
        // The narrowest box; its height follows the text it wraps.
        control->setFixedWidth(320);
        control->recorder().setTriggerInterpretation(s.interpretation);
        control->recorder().setTrigger(s.trigger);
        control->recorder().setAction(s.action);
        layout->addWidget(control);
        // From the second row on the strip is already visible, and Qt keeps a child added to a
        // visible parent hidden until it is shown.
        control->show();
        strip->show();
        if (s.fail) {
            // The faults go in before focusRecorder() so that they are already in force when
            // recording starts.
            desktop.input().setListenAccess(false);
            desktop.input().setFault(sim::Fault::tapCreationAtHead, true);
            desktop.input().setFault(sim::Fault::tapCreationAtTail, true);
            control->recorder().focusRecorder();
        } else if (s.script) {
            control->recorder().focusRecorder();
            desktop.play(QString::fromUtf8(s.script));
        }
    }
    // Runs after the loop so that the size hint covers every row; its width is 320 + 2 * 16 = 352.
    strip->adjustSize();
    return strip;
}

} // namespace tav::tools
