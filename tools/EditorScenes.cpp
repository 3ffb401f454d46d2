/*
 * Builds an opened shortcut editor for a scene name and drives it to the state that name stands
 * for. makeEditorScene first prepares what has to exist before the editor does, a binding to edit
 * or a shortcut stored in the controller, then opens the sheet, plays keys and clicks into it and
 * scrolls. The keys travel through the scene's own desktop, while the shortcuts come from the
 * caller's controller. Each stage settles before the next, as later steps work on what earlier
 * events produced.
 */
#include "EditorScenes.h"

#include "TAV/controller/TAVController.h"
#include "TAV/windows/recorder/ActionRecorderView.h"
#include "TAV/windows/editor/ApplicationChooser.h"
#include "TAV/windows/workspace/ApplicationMetadataCache.h"
#include "TAV/windows/editor/BindingEditorView.h"
#include "TAV/windows/look/ToggleSwitch.h"
#include "TAV/windows/recorder/TriggerRecorderView.h"
#include "platform/sim/SimApplicationBundleReader.h"
#include "platform/sim/VirtualDesktop.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>

namespace tav::tools {

namespace {

// The same codes go into stored triggers and into simulated key presses, so a recorded Command+K
// can equal a stored one.
constexpr qint64 command = 55, keyK = 40, key1 = 18, key2 = 19, key5 = 23, section = 10;

/// Answers every opening with one path that is no application.
class RefusedChooser final : public ApplicationChooser {
public:
    void open(QWidget*, const QString&, Answer answer) override
    {
        // The answer arrives inside open(), so no file dialog has to be driven.
        answer({QStringLiteral("/nowhere/Broken.app")});
    }
};

/// The sheet with what it records through; they go with it.
class EditorScene final : public BindingEditorView {
public:
    // Declaration order matters: recorder and metadata are initialised from desktop, and metadata
    // also takes bundles.
    struct Parts {
        sim::VirtualDesktop desktop;
        platform::RecorderPlatform recorder = desktop.recorderPlatform();
        platform::SimApplicationBundleReader bundles;
        ApplicationMetadataCache metadata{desktop.scheduler(), desktop.workspace(), bundles};
        RefusedChooser chooser;
    };

    // The base class is built first, while `parts` still owns the objects; moving the pointer into
    // m_parts afterwards leaves them at the same address, so the references handed to the base
    // stay good. The callback stores nothing and returns no text.
    EditorScene(std::unique_ptr<Parts> parts, TAVController& controller, bool dark,
        std::optional<ShortcutBinding> edited, QWidget* parent)
        : BindingEditorView(
            controller, Services{parts->recorder, dark, &parts->metadata, &parts->chooser, &parts->bundles},
            std::move(edited), [](const ShortcutBinding&) { return std::optional<QString>(); }, parent)
        , m_parts(std::move(parts))
    {
    }

    sim::VirtualDesktop& desktop() { return m_parts->desktop; }

    // Presses the keys in list order and releases them in reverse: {55, 18, 19} goes down as 55,
    // 18, 19 and up as 19, 18, 55, so a leading modifier is held throughout.
    void record(ShortcutRecorderView& control, const QList<qint64>& keys)
    {
        control.makeFirstResponder();
        settle();
        for (qint64 key : keys)
            desktop().input().keyDown(key);
        settle();
        for (auto it = keys.crbegin(); it != keys.crend(); ++it)
            desktop().input().keyUp(*it);
        desktop().play(QStringLiteral("1s"));
        settle();
    }
    // The desktop is settled a second time because handling Qt's events can give it new work.
    void settle()
    {
        desktop().settle();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        desktop().settle();
    }

private:
    std::unique_ptr<Parts> m_parts;
};

} // namespace

bool isEditorScene(const QString& view)
{
    // Tests the prefix alone. A name without a branch in makeEditorScene, such as editor-new,
    // yields the editor with nothing filled in.
    return view.startsWith(QLatin1String("editor-"));
}

std::unique_ptr<QDialog> makeEditorScene(
    const QString& view, TAVController& controller, bool dark, QWidget* parent)
{
    std::optional<ShortcutBinding> edited;
    // This scene edits a finished binding, so its trigger needs no recording.
    if (view == QLatin1String("editor-apps")) {
        ShortcutBinding binding;
        binding.id = QUuid::createUuid();
        binding.name = QStringLiteral("Reveal in Files");
        binding.trigger
            = ShortcutTrigger::keyboard({keyK}, ShortcutModifiers::command | ShortcutModifiers::shift);
        binding.action = ShortcutAction::simple(ShortcutAction::Kind::openFinder);
        binding.applicationScope = ShortcutApplicationScope::specific(
            {*ShortcutApplication::make(QStringLiteral("com.apple.finder"), QStringLiteral("Finder")),
                *ShortcutApplication::make(
                    QStringLiteral("org.example.Retired"), QStringLiteral("Retired Editor"))});
        edited = binding;
    }
    // Stored before the editor exists, with the Command+K that is recorded below, so the two
    // triggers collide. The shortcut stays in the caller's controller after the dialog is gone.
    if (view == QLatin1String("editor-conflict")) {
        ShortcutBinding stored;
        stored.id = QUuid::createUuid();
        stored.name = QStringLiteral("Command Palette");
        stored.trigger = ShortcutTrigger::keyboard({keyK}, ShortcutModifiers::command);
        stored.action = ShortcutAction::simple(ShortcutAction::Kind::openFinder);
        controller.addShortcut(stored);
    }
    auto* scene = new EditorScene(std::make_unique<EditorScene::Parts>(), controller, dark, edited, parent);
    // Owns the dialog from here on, even though it has a parent; `scene` remains for the calls
    // QDialog lacks.
    std::unique_ptr<QDialog> dialog(scene);
    scene->open();
    scene->settle();
    if (view == QLatin1String("editor-chord")) {
        scene->nameField()->setText(QStringLiteral("Window Layout"));
        scene->record(scene->triggerRecorder()->control(), {command, key1, key2});
    } else if (view == QLatin1String("editor-hold")) {
        scene->nameField()->setText(QStringLiteral("Hold K"));
        scene->record(scene->triggerRecorder()->control(), {keyK});
        scene->holdSwitch()->click();
        scene->holdStepper()->stepBy(1);
    } else if (view == QLatin1String("editor-hyper")) {
        scene->nameField()->setText(QStringLiteral("Hyper 5"));
        // Switched on before recording, unlike the hold switch above, so the section key and 5 are
        // pressed with Hyper already in effect.
        scene->hyperSwitch()->click();
        scene->record(scene->triggerRecorder()->control(), {section, key5});
    } else if (view == QLatin1String("editor-apps")) {
        scene->settle();
        scene->chooseApplications();
    } else if (view == QLatin1String("editor-conflict")) {
        scene->nameField()->setText(QStringLiteral("Palette"));
        scene->record(scene->triggerRecorder()->control(), {command, keyK});
        scene->selectBuiltInAction(ShortcutAction::Kind::switchInputLanguage);
    }
    // Scrolling depends on the card's position and the scroll range, so pending layout has to
    // finish first.
    scene->settle();
    // The card the scene is about, in view.
    if (view == QLatin1String("editor-hyper"))
        scene->scrollArea()->ensureWidgetVisible(scene->hyperOutputCard(), 0, 40);
    else if (view == QLatin1String("editor-apps"))
        scene->scrollArea()->verticalScrollBar()->setValue(
            scene->scrollArea()->verticalScrollBar()->maximum());
    scene->settle();
    return dialog;
}

} // namespace tav::tools
