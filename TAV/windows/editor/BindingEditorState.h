#pragma once
// What the shortcut editor sheet holds while it is open, and every decision it makes from
// that: the derived texts, the validation message, the footer line, the scope edits and the
// shortcut a save hands on. A plain value, so the sheet's widgets only show and write it.

#include "TAV/model/ShortcutBinding.h"
#include "TAV/model/ShortcutConflictKey.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <array>
#include <optional>

namespace tav {

/// The position of the scope picker.
enum class ApplicationScopeSelection { allApplications, specificApplication };

/// The picker's segments, in the order it shows them.
inline constexpr std::array<ApplicationScopeSelection, 2> allApplicationScopeSelections{
    ApplicationScopeSelection::allApplications, ApplicationScopeSelection::specificApplication};

/// "allApplications" or "specificApplication".
QString rawValue(ApplicationScopeSelection selection);
/// Exactly the two raw values; absent for any other text.
std::optional<ApplicationScopeSelection> applicationScopeSelection(QStringView rawValue);

struct BindingEditorState {
    /// The controller's shortcuts as the conflict test reads them: the list and where each of
    /// their conflict keys occurs. Built once per publish of the list, so a keystroke in the
    /// sheet does not rebuild 2000 key sets; the answer is the plain walk's, first in list order.
    class StoredShortcuts {
    public:
        StoredShortcuts() = default;
        explicit StoredShortcuts(QList<ShortcutBinding> bindings);

        const QList<ShortcutBinding>& bindings() const { return m_bindings; }
        /// The first enabled shortcut, in list order, whose id is not `excludedID` and which
        /// holds one of `keys` (the keys of one shortcut, as ShortcutConflictKey::keys makes them).
        std::optional<ShortcutBinding> firstConflict(
            const QList<ShortcutConflictKey>& keys, const QUuid& excludedID) const;

    private:
        /// The enabled shortcuts holding the keys of one trigger and activation, by scope
        /// identifier: the keys of one shortcut share their trigger, so it is hashed once per
        /// shortcut, not once per application.
        struct Holders {
            QHash<QString, qsizetype> first;
            /// Ascending; only for keys that more than one shortcut holds, which stored data may carry.
            QHash<QString, QList<qsizetype>> later;
        };

        /// The key's trigger and activation, with no scope.
        static ShortcutConflictKey withoutScope(ShortcutConflictKey key);

        QList<ShortcutBinding> m_bindings;
        QHash<ShortcutConflictKey, Holders> m_holders;
    };

    /// The message line above the footer's buttons.
    struct FooterMessage {
        QString text;
        /// A save error or a conflict; otherwise the muted colour.
        bool isRed = false;

        QString accessibilityLabel() const;
        bool operator==(const FooterMessage&) const = default;
    };

    /// Every derived value, computed once for one refresh of the sheet.
    struct Evaluation {
        bool supportsHoldToTrigger = false;
        std::optional<QString> holdUnavailableReason;
        std::optional<QString> triggerSummaryText;
        std::optional<QString> triggerKindLabel;
        std::optional<ShortcutTrigger> generatedHyperOutput;
        std::optional<ShortcutApplicationScope> resolvedApplicationScope;
        std::optional<ShortcutBinding> conflictingBinding;
        std::optional<QString> validationMessage;
        std::optional<FooterMessage> footerMessage;
        bool isSaveEnabled = false;
    };

    static constexpr qsizetype maximumNameLength = ShortcutBinding::maximumEligibleNameLength;
    static constexpr qsizetype maximumApplications = ShortcutBinding::maximumEligibleApplications;

    /// The shortcut being edited; absent for a new one.
    std::optional<ShortcutBinding> originalBinding;
    QUuid bindingID;
    /// As typed, untrimmed.
    QString name;
    std::optional<ShortcutTrigger> trigger;
    ShortcutTriggerInterpretation triggerInterpretation;
    ShortcutActivationMode activationMode = ShortcutActivationMode::normalPress;
    /// Always on the quarter-second grid.
    double holdDuration = 1.0;
    std::optional<ShortcutAction> action;
    ApplicationScopeSelection scopeSelection = ApplicationScopeSelection::allApplications;
    QList<ShortcutApplication> selectedApplications;
    std::optional<QString> applicationSelectionError;
    bool isEnabled = true;
    /// The last save's error text.
    std::optional<QString> persistenceError;

    /// The fields of the shortcut being edited, or of a new one with a fresh id.
    explicit BindingEditorState(std::optional<ShortcutBinding> edited = std::nullopt);

    /// Com.apple.finder named "Finder", on every platform.
    static ShortcutApplication finderApplication();

    // Derived from the fields on every read.
    bool supportsHoldToTrigger() const;
    std::optional<QString> holdUnavailableReason() const;
    std::optional<QString> triggerSummaryText() const;
    std::optional<QString> triggerKindLabel() const;
    /// The keyboard shortcut "§ as Hyper" sends for the recorded trigger.
    std::optional<ShortcutTrigger> generatedHyperOutput() const;
    std::optional<ShortcutApplicationScope> resolvedApplicationScope() const;
    std::optional<ShortcutBinding> conflictingBinding(const StoredShortcuts& stored) const;
    /// Absent when the shortcut may be saved.
    std::optional<QString> validationMessage(const StoredShortcuts& stored) const;
    /// A save error before the validation message.
    std::optional<FooterMessage> footerMessage(const StoredShortcuts& stored) const;
    QString saveButtonTitle() const;
    /// A shown save error alone does not disable saving.
    bool isSaveEnabled(const StoredShortcuts& stored) const;
    /// Whether the "Finder" entry of "Add Application" is enabled.
    bool canAddFinder() const;
    Evaluation evaluate(const StoredShortcuts& stored) const;

    // The switches.
    bool isHoldToTriggerOn() const { return activationMode == ShortcutActivationMode::holdToTrigger; }
    void setHoldToTrigger(bool on);
    /// An unsupported interpretation shows as off.
    bool isSectionAsHyperOn() const;
    void setSectionAsHyper(bool on);

    /// What the trigger recorder writes; a different trigger runs handleTriggerChange.
    void setTrigger(std::optional<ShortcutTrigger> newTrigger);
    void dropUnsupportedHold();
    /// After every change of the trigger or its interpretation.
    void handleTriggerChange();

    // The scope card.
    /// A different segment clears the card's message; the list stays.
    void setScopeSelection(ApplicationScopeSelection selection);
    /// Appends the ones not yet listed, or none when that would exceed 64.
    void addApplications(const QList<ShortcutApplication>& applications);
    /// The chooser's answer, one entry per chosen path: one that is no application adds none.
    void addChosenApplications(const QList<std::optional<ShortcutApplication>>& chosen);
    void addFinder();
    /// Removes every entry with this bundle identifier, ignoring case.
    void removeApplication(const QString& bundleIdentifier);

    /// The shortcut to hand to the save callback, or absent when the fields do not form one.
    std::optional<ShortcutBinding> save(const StoredShortcuts& stored) const;
    /// The save callback's answer. Returns whether the sheet closes (no error text).
    bool handleSaveResult(std::optional<QString> error);

    bool operator==(const BindingEditorState&) const = default;

private:
    std::optional<QString> messageBeforeConflict() const;
};

} // namespace tav
