// Every sentence a Linux user can read — the windows, the editor, the preset
// manager, the status texts, the built-in actions, the failures and the help —
// in the Linux desktop's words: none names the other desktop, its programs or
// its keys. Names the user stored are data and shown as stored.

#include "TAV/controller/LaunchAtLoginManager.h"
#include "TAV/engine/BuiltInActionExecutor.h"
#include "TAV/model/ShortcutPreset.h"
#include "TAV/model/TAVPermissionSnapshot.h"
#include "TAV/windows/AlertDialog.h"
#include "TAV/windows/workspace/ApplicationMetadataCache.h"
#include "TAV/windows/cards/BackgroundModeCard.h"
#include "TAV/windows/editor/BindingEditorView.h"
#include "TAV/windows/FolderNameDialog.h"
#include "TAV/windows/look/LineLimitedLabel.h"
#include "TAV/windows/presets/PresetManagerView.h"
#include "TAV/windows/recorder/ShortcutRecorder.h"
#include "TAV/windows/recorder/ShortcutRecorderDisplay.h"
#include "TAV/windows/workspace/ShortcutWorkspace.h"
#include "TAV/windows/cards/SystemStatusCard.h"
#include "TAV/windows/look/ToggleSwitch.h"
#include "TAV/windows/recorder/TriggerRecorderView.h"
#include "TAV/windows/workspace/WorkspaceRows.h"
#include "platform/linux/LinuxPrivacySettings.h"
#include "platform/linux/DesktopEntryBundleReader.h"
#include "platform/sim/VirtualDesktop.h"

#include "support/DisplayVocabulary.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace tav;
using namespace tav::test;

namespace {

const platform::DesktopVocabulary& linuxWords = platform::DesktopVocabulary::linuxDesktop();

/// Every text a widget tree shows or says: labels, buttons, menus, tool tips and accessibility texts.
QStringList textsOf(const QObject& root)
{
    QStringList texts;
    QList<const QObject*> objects{&root};
    for (const QObject* child : root.findChildren<QObject*>())
        objects.append(child);
    for (const QObject* object : objects) {
        for (const char* property :
            {"text", "toolTip", "accessibleName", "accessibleDescription", "placeholderText", "windowTitle"}) {
            const QVariant value = object->property(property);
            if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
                texts.append(value.toString());
        }
        if (const auto* label = qobject_cast<const LineLimitedLabel*>(object))
            texts.append(label->text());
    }
    return texts;
}

/// The sentences among `texts` that name the other desktop, its programs or its keys.
QStringList foreignSentences(const QStringList& texts)
{
    static const QRegularExpression foreign(QString::fromUtf8(
        "\\bmacOS\\b|\\bMac\\b|Finder|menu bar|System Settings|\\bDock\\b|\\bCommand\\b|\\bOption\\b|[⌘⌥⌃]"));
    QStringList found;
    for (const QString& text : texts)
        if (foreign.match(text).hasMatch())
            found.append(text);
    return found;
}

class LinuxWordsTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        vocabulary = &linuxWords;
        recorder = &recorderServices;
        applicationBundles = &bundles;
        applicationMetadata = &metadata;
    }

    /// The names the user's data holds, which are shown as stored.
    QStringList storedNames() const
    {
        QStringList names;
        for (const ShortcutBinding& binding : controller->bindings())
            names << binding.name;
        for (const ShortcutFolder& folder : controller->folders())
            names << folder.name;
        for (const ShortcutPreset& preset : controller->customPresets())
            names << preset.name;
        for (const PresetOption& preset : PresetOption::builtInPresets())
            names << preset.name;
        return names;
    }

    /// What the rows of every stored shortcut show and say.
    QStringList rowTexts()
    {
        for (const ShortcutBinding& binding : controller->bindings())
            scopeChipText(binding.applicationScope, &metadata);
        desktop.settle();
        QStringList texts;
        for (const ShortcutBinding& binding : controller->bindings()) {
            // The file manager's chip shows the desktop's own file manager, not the stored name.
            texts << scopeChipText(binding.applicationScope, &metadata)
                  << scopeHelpText(binding.applicationScope, metadata);
            const ShortcutRowValue row = shortcutRowValue(binding);
            texts << row.kindLabel << row.activationDescription << row.triggerText << row.triggerAccessibleText
                  << row.actionText << row.triggerToolTip() << row.triggerAccessibleLabel() << row.actionToolTip()
                  << row.kindLineAccessibleText() << row.holdBadge.value_or(QString());
        }
        return texts;
    }

    ScopedDisplayVocabulary onLinux{linuxWords};
    platform::RecorderPlatform recorderServices = desktop.recorderPlatform();
    // The Linux reader, with the file manager where the virtual desktop keeps it.
    platform::DesktopEntryBundleReader bundles{
        platform::DesktopEntries(QStringList()), QString::fromLatin1(sim::VirtualDesktop::finderLocation), {}};
    ApplicationMetadataCache metadata{desktop.scheduler(), desktop.workspace(), bundles};
};

} // namespace

TEST_F(LinuxWordsTest, NoSentenceNamesTheOtherDesktop)
{
    QStringList texts;
    // The controller before and after asking for access it cannot be given here.
    setPermissions(false, false);
    ContentView& window = shown();
    texts << controller->statusMessage() << textsOf(*this->window);
    const int panesBefore = int(panes.opened.size());
    controller->requestAccess();
    desktop.settle();
    texts << controller->statusMessage() << textsOf(*this->window);
    // On Linux asking checks again and says what it found; only the help button shows the help.
    EXPECT_EQ(int(panes.opened.size()), panesBefore);
    EXPECT_EQ(controller->statusMessage(), TAVPermissionSnapshot(false, false).summaryText(linuxWords));

    // The Starter preset in its folders, inside a folder and at the root.
    setPermissions(true, true);
    controller->applyPreset(PresetOption::starter());
    desktop.settle();
    texts << controller->statusMessage() << textsOf(*this->window) << rowTexts();
    ASSERT_FALSE(controller->folders().isEmpty());
    window.openFolder(controller->folders().first().id);
    desktop.settle();
    texts << textsOf(*this->window);
    window.returnToRoot();

    // The editor of a new shortcut, with its menus, "§ as Hyper" on and off, and an open editor
    // of a stored shortcut.
    window.workspace()->addShortcutAction()->trigger();
    ASSERT_NE(window.bindingEditor(), nullptr);
    BindingEditorView& editor = *window.bindingEditor();
    texts << textsOf(editor);
    editor.hyperSwitch()->click();
    desktop.settle();
    texts << textsOf(editor);
    QTest::mouseClick(&editor.triggerRecorder()->control(), Qt::LeftButton);
    texts << textsOf(editor);
    editor.reject();
    desktop.settle();
    window.editShortcut(controller->bindings().first());
    ASSERT_NE(window.bindingEditor(), nullptr);
    desktop.settle();
    texts << textsOf(*window.bindingEditor());
    window.bindingEditor()->reject();
    desktop.settle();

    // The preset manager.
    window.requestPresetManager();
    desktop.settle();
    ASSERT_NE(window.presetManagerView(), nullptr);
    texts << textsOf(*window.presetManagerView());

    // The sentences that are not on screen at this moment: every permission pair, Open at Login,
    // the status card's details, the built-in actions, their failures, the recorder's failures and
    // help, and the access help.
    for (const bool listen : {false, true})
        for (const bool post : {false, true}) {
            if (!(listen && post))
                texts << TAVPermissionSnapshot(listen, post).summaryText(linuxWords);
            texts << TAVPermissionSnapshot(listen, post).monitoringFailureText(linuxWords)
                  << platform::LinuxPrivacySettings::helpText(listen, post, listen);
            for (const bool repair : {false, true}) {
                const auto permission = listen && post ? TAVController::PermissionState::granted
                                                       : TAVController::PermissionState::required;
                texts << statusDetail(permission, repair, std::nullopt, linuxWords)
                      << systemStatusButtons(permission, repair, std::nullopt, linuxWords).firstTitle;
            }
        }
    texts << platform::LinuxPrivacySettings::helpTitle() << LaunchAtLoginManager::registrationFailedMessage(linuxWords)
          << LaunchAtLoginManager::unknownStatusMessage(linuxWords);
    for (const LaunchAtLoginPresentationState state :
        {LaunchAtLoginPresentationState::enabled, LaunchAtLoginPresentationState::notRegistered,
            LaunchAtLoginPresentationState::requiresApproval, LaunchAtLoginPresentationState::notFound})
        for (const bool approval : {false, true}) {
            const LoginNotice notice = loginNotice(std::nullopt, approval, state, linuxWords);
            texts << notice.text << notice.buttonTitle;
        }
    using Kind = ShortcutAction::Kind;
    for (const Kind kind : {Kind::hyperOutput, Kind::switchInputLanguage, Kind::openFinder, Kind::terminal,
             Kind::increaseVolume, Kind::decreaseVolume, Kind::horizontalScrollLeft, Kind::horizontalScrollRight})
        texts << displayText(ShortcutAction::simple(kind));
    using Failure = BuiltInActionExecutor::Failure;
    for (const Failure& failure : {Failure::finderOpenFailed(), Failure::pointerTargetFailed(),
             Failure::unsupportedAction(), Failure::inputSourceAndFallbackFailed()})
        texts << failure.description(linuxWords);
    texts << ShortcutRecorder::inputMonitoringMissingText(linuxWords)
          << ShortcutRecorder::tapRefusedDespiteAccessText(linuxWords)
          << ShortcutRecorder::tapNotEnabledText(linuxWords)
          << ShortcutRecorderDisplay::triggerAccessibilityHelp(ShortcutTriggerInterpretation::sectionAsHyper())
          << ShortcutRecorderDisplay::triggerAccessibilityHelp(ShortcutTriggerInterpretation::literal())
          << ShortcutRecorderDisplay::actionAccessibilityHelp();

    // Stored names are the user's: the Starter's "Finder" folder and "Open Finder" shortcut stay.
    const QStringList names = storedNames();
    texts.removeIf([&](const QString& text) { return names.contains(text); });
    texts.removeDuplicates();
    EXPECT_GT(texts.size(), 100);
    EXPECT_EQ(foreignSentences(texts), QStringList()) << qPrintable(foreignSentences(texts).join(u'\n'));
}

TEST_F(LinuxWordsTest, TheCheckFindsTheOtherDesktopsWordsOnTheVirtualDesktop)
{
    // The same walk over the virtual desktop's words finds them: the check is not empty-handed.
    const ScopedDisplayVocabulary virtualDesktop(platform::DesktopVocabulary::macOS());
    vocabulary = &platform::DesktopVocabulary::macOS();
    ContentView& window = shown();
    window.workspace()->addShortcutAction()->trigger();
    ASSERT_NE(window.bindingEditor(), nullptr);
    const QStringList found = foreignSentences(textsOf(*window.bindingEditor()));
    EXPECT_TRUE(found.contains(QStringLiteral("Finder")));
    EXPECT_TRUE(found.contains(QStringLiteral("Open Finder")));
    window.bindingEditor()->reject();
}
