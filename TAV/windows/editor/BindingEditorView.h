#pragma once
// The shortcut editor sheet: a header, the name, trigger, action (or Hyper output)
// and scope (`BindingScopeCard`) cards in a scrolling column, and the footer. Its
// widgets only show and write a BindingEditorState; it holds a capture session
// while it is on screen.

#include "TAV/controller/RuntimeCaptureSessionModifier.h"
#include "TAV/windows/editor/BindingEditorState.h"
#include "TAV/windows/editor/BindingScopeCard.h"
#include "platform/DesktopVocabulary.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace tav {

class ActionRecorderView;
class ApplicationChooser;
class ApplicationMetadataCache;
class TAVController;
class ToggleSwitch;
class TriggerRecorderView;

namespace platform {
class ApplicationBundleReader;
struct RecorderPlatform;
} // namespace platform

class BindingEditorView : public QDialog {
    Q_OBJECT
public:
    /// Stores the shortcut; returns the controller's sentence when it refuses.
    using SaveCallback = std::function<std::optional<QString>(const ShortcutBinding& binding)>;

    struct Services {
        platform::RecorderPlatform& recorder;
        bool dark = false;
        /// Names and icons of the listed applications; without one rows show the stored names.
        ApplicationMetadataCache* applicationMetadata = nullptr;
        /// What "Choose Applications…" opens; without one it opens the file dialog.
        ApplicationChooser* applicationChooser = nullptr;
        /// Reads the chosen applications; without one every choice is refused.
        const platform::ApplicationBundleReader* applicationBundles = nullptr;
    };

    static constexpr int sheetWidth = 620;

    /// `controller` and the services must outlive the sheet.
    BindingEditorView(TAVController& controller, Services services, std::optional<ShortcutBinding> edited,
        SaveCallback onSave, QWidget* parent = nullptr);
    ~BindingEditorView() override;

    /// The visible height of the screen less 70, within 520 and 780; 730 without a screen.
    static int preferredSheetHeight(std::optional<int> visibleScreenHeight);
    /// From the screen of the active window, else the primary screen.
    static int preferredSheetHeight();
    /// The folder "Choose Applications…" starts in: that of the last listed application once the
    /// cache knows where it is, else `fallback`.
    static QString chooserStartFolder(const QList<ShortcutApplication>& applications,
        ApplicationMetadataCache* metadata, const QString& fallback);

    const BindingEditorState& state() const { return m_state; }
    const BindingEditorState::Evaluation& evaluation() const { return m_evaluation; }
    const RuntimeCaptureSessionModifier& captureSession() const { return m_captureSession; }

    // What the sheet's controls run.
    void selectBuiltInAction(ShortcutAction::Kind kind);
    void addFinder();
    void chooseApplications();
    void removeApplication(const QString& bundleIdentifier);
    void setScopeSelection(ApplicationScopeSelection selection);
    void save();
    /// Ends a recording in either recorder before a menu changes a field.
    void makeNoViewFirstResponder();

    // The controls, for tests and screenshots.
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    ToggleSwitch* enabledSwitch() const { return m_enabledSwitch; }
    QLineEdit* nameField() const { return m_nameField; }
    QLabel* nameCounter() const { return m_nameCounter; }
    QLabel* kindBadge() const { return m_kindBadge; }
    TriggerRecorderView* triggerRecorder() const { return m_triggerRecorder; }
    QLabel* activationText() const { return m_activationText; }
    ToggleSwitch* holdSwitch() const { return m_holdSwitch; }
    ToggleSwitch* hyperSwitch() const { return m_hyperSwitch; }
    QSpinBox* holdStepper() const { return m_holdStepper; }
    QLabel* holdReason() const { return m_holdReason; }
    QLabel* holdSwitchLabel() const { return m_holdSwitchLabel; }
    QWidget* actionCard() const { return m_actionCard; }
    QWidget* hyperOutputCard() const { return m_hyperCard; }
    ActionRecorderView* actionRecorder() const { return m_actionRecorder; }
    QToolButton* builtInActionButton() const { return m_builtInButton; }
    QLabel* hyperOutputText() const { return m_hyperOutputText; }
    QWidget* hyperOutputField() const { return m_hyperOutputField; }
    /// The summary row of the card shown; hidden while incomplete.
    QWidget* summaryRow() const;
    QPushButton* allApplicationsSegment() const { return m_scopeCard->allApplicationsSegment(); }
    QPushButton* specificApplicationsSegment() const { return m_scopeCard->specificApplicationsSegment(); }
    QWidget* applicationsPanel() const { return m_scopeCard->applicationsPanel(); }
    QLabel* applicationCount() const { return m_scopeCard->applicationCount(); }
    QToolButton* addApplicationButton() const { return m_scopeCard->addApplicationButton(); }
    QLabel* applicationMessage() const { return m_scopeCard->applicationMessage(); }
    QWidget* applicationMessageRow() const { return m_scopeCard->applicationMessageRow(); }
    QWidget* footerMessage() const { return m_footerMessage; }
    QLabel* footerMessageText() const { return m_footerMessageText; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const platform::DesktopVocabulary& words() const;
    class CardColumn;
    class SummaryRow;

    QWidget* buildHeader();
    QWidget* buildNameCard();
    QWidget* buildTriggerCard();
    QWidget* buildActionCard();
    QWidget* buildHyperCard();
    QWidget* buildScopeCard();
    QWidget* buildFooter();
    QWidget* newCard();
    void refresh();
    void readStoredShortcuts();

    TAVController& m_controller;
    Services m_services;
    SaveCallback m_onSave;
    BindingEditorState m_state;
    BindingEditorState::StoredShortcuts m_stored;
    BindingEditorState::Evaluation m_evaluation;
    RuntimeCaptureSessionModifier m_captureSession;

    CardColumn* m_cards = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    ToggleSwitch* m_enabledSwitch = nullptr;
    QLineEdit* m_nameField = nullptr;
    QWidget* m_nameHintRow = nullptr;
    QLabel* m_nameHint = nullptr;
    QLabel* m_nameCounter = nullptr;
    QLabel* m_kindBadge = nullptr;
    TriggerRecorderView* m_triggerRecorder = nullptr;
    QLabel* m_activationText = nullptr;
    QLabel* m_holdSwitchLabel = nullptr;
    ToggleSwitch* m_holdSwitch = nullptr;
    ToggleSwitch* m_hyperSwitch = nullptr;
    QWidget* m_holdBlock = nullptr;
    QSpinBox* m_holdStepper = nullptr;
    QWidget* m_holdReasonRow = nullptr;
    QLabel* m_holdReason = nullptr;
    QWidget* m_actionCard = nullptr;
    ActionRecorderView* m_actionRecorder = nullptr;
    QToolButton* m_builtInButton = nullptr;
    SummaryRow* m_actionSummary = nullptr;
    QWidget* m_hyperCard = nullptr;
    QWidget* m_hyperOutputField = nullptr;
    QLabel* m_hyperOutputText = nullptr;
    SummaryRow* m_hyperSummary = nullptr;
    BindingScopeCard* m_scopeCard = nullptr;
    QWidget* m_footerMessage = nullptr;
    QLabel* m_footerMessageIcon = nullptr;
    QLabel* m_footerMessageText = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace tav
