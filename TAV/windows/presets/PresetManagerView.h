#pragma once
// The custom-preset library, a sheet over the main window: saves the current
// layout under a name, imports preset files, and applies, exports or deletes
// each saved preset, every change through one controller operation. It holds a
// capture session while it is on screen.

#include "TAV/controller/RuntimeCaptureSessionModifier.h"
#include "TAV/model/ShortcutPreset.h"
#include "TAV/windows/presets/PresetLibraryCard.h"
#include "TAV/windows/presets/PresetManagerAlert.h"

#include <QDialog>
#include <QPointer>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tav {

class AlertDialog;
class PresetFileChooser;
class TAVController;

namespace platform {
class Scheduler;
}

class PresetManagerView : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 650;
    static constexpr int listMinimumHeight = 90;
    static constexpr int listMaximumHeight = 220;

    /// What "Apply" does with a preset: what choosing it from the card's menu does.
    using ApplyStep = PresetChoice;

    /// The controller, the scheduler and the chooser must outlive the sheet.
    PresetManagerView(TAVController& controller, platform::Scheduler& scheduler, PresetFileChooser& chooser,
        bool dark, QWidget* parent = nullptr);
    ~PresetManagerView() override;

    // The sheet's decisions.
    /// "Save Preset": the normalised name has 1 to 120 user-perceived characters and there are shortcuts.
    static bool canSave(const QString& typedName, bool hasShortcuts);
    /// The limit line turns red: the normalised name is over 120 characters.
    static bool isOverLimit(const QString& typedName);
    /// The characters as typed, "/120".
    static QString counterText(const QString& typedName);
    static QString limitText();
    /// "1 shortcut", "3 shortcuts • 1 folder".
    static QString presetSummary(const ShortcutPreset& preset);
    /// The proposed export file name without its extension: "/", ":" and "\" become "-", the ends are
    /// trimmed, and nothing left gives "TAV-Preset".
    static QString exportFileName(const QString& name);
    static ApplyStep applyStep(const PresetOption& option, const std::optional<QString>& activePresetID,
        bool hasShortcuts, bool hasFolders);
    /// After a removal: the error alert for the controller's text, or none.
    static std::optional<PresetManagerAlert> alertAfterRemoval(const std::optional<QString>& error);

    // The sheet's actions.
    void saveCurrentLayout();
    void importPreset();
    void applyCustomPreset(const ShortcutPreset& preset);
    void exportPreset(const ShortcutPreset& preset);
    void confirmDelete(const ShortcutPreset& preset);
    /// The delete alert's "Delete": a refusal shows one main-queue turn later, after the alert has gone.
    void deleteConfirmed(const ShortcutPreset& preset);

    const std::optional<PresetManagerAlert>& activeAlert() const { return m_activeAlert; }
    AlertDialog* alertDialog() const { return m_alertDialog; }
    const RuntimeCaptureSessionModifier& captureSession() const { return m_captureSession; }
    QLineEdit* nameField() const { return m_field; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* doneButton() const { return m_done; }
    QLabel* limitLabel() const { return m_limit; }
    QLabel* counterLabel() const { return m_counter; }
    QLabel* countBadge() const { return m_badge; }
    QScrollArea* list() const { return m_list; }
    QWidget* emptyState() const { return m_emptyState; }
    /// The rows, in the controller's order.
    QList<QWidget*> rows() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeSaveCard();
    QWidget* makeSavedPresetsCard();
    QWidget* makeFooter();
    QWidget* makeRow(const ShortcutPreset& preset, QWidget* parent);
    void showNameState();
    void showPresets();
    void fitHeight();
    void showAlert(const PresetManagerAlert& alert);
    void presentAlert();
    void runAlertAction(const PresetManagerAlert& alert);

    TAVController& m_controller;
    platform::Scheduler& m_scheduler;
    PresetFileChooser& m_chooser;
    bool m_dark;
    std::optional<PresetManagerAlert> m_activeAlert;
    RuntimeCaptureSessionModifier m_captureSession;
    QPointer<AlertDialog> m_alertDialog;
    QWidget* m_headerTile = nullptr;
    QWidget* m_saveCard = nullptr;
    QWidget* m_savedCard = nullptr;
    QLineEdit* m_field = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_done = nullptr;
    QLabel* m_limit = nullptr;
    QLabel* m_counter = nullptr;
    QLabel* m_badge = nullptr;
    QScrollArea* m_list = nullptr;
    QWidget* m_rowsHolder = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QWidget* m_emptyState = nullptr;
};

} // namespace tav
