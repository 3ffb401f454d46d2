/*
 * Holds the draft of one shortcut and works out, from it and the stored shortcuts, what the editor
 * may show and save. StoredShortcuts indexes the enabled shortcuts once by conflict key, so a
 * lookup need not scan the list. messageBeforeConflict applies the rules that need no lookup, and
 * evaluate gathers the derived values in one pass for display. The setters keep hold mode,
 * interpretation and error texts in step with each other. save validates again before it builds a
 * binding but stores nothing; handleSaveResult then takes the outcome of storing it.
 */
#include "TAV/windows/editor/BindingEditorState.h"

#include "TAV/model/Identifiers.h"
#include "TAV/model/ShortcutDisplayText.h"
#include "platform/Workspace.h"

#include <QSet>

#include <utility>

namespace tav {

namespace {

using Interpretation = ShortcutTriggerInterpretation::Kind;

// Gives an empty text for compatible, so callers test for that value first, as
// messageBeforeConflict does.
QString sectionHyperMessage(ShortcutTrigger::SectionHyperCompatibility compatibility)
{
    using C = ShortcutTrigger::SectionHyperCompatibility;
    switch (compatibility) {
    case C::compatible:
        break;
    case C::unsupportedInterpretation:
        return QStringLiteral("This shortcut uses an unsupported trigger interpretation. Turn § as Hyper "
                              "off or record a new supported trigger.");
    case C::notKeyboard:
        return QStringLiteral("§ as Hyper is available only for keyboard triggers.");
    case C::missingSectionKey:
        return QStringLiteral("Record § first, then press one keyboard key while holding it.");
    case C::hasModifiers:
        return QStringLiteral("Record § without holding other modifiers, then press one keyboard key.");
    case C::sectionKeyOnly:
        return QStringLiteral("Keep § held and press one keyboard key.");
    case C::tooManyKeys:
        return QStringLiteral("§ as Hyper supports exactly one target key.");
    case C::repeatedSectionKey:
        return QStringLiteral("Choose one keyboard key after §; § cannot be used as its own target key.");
    case C::keyOutOfRange:
        return QStringLiteral("That target key is not supported by § as Hyper.");
    }
    return {};
}

QString conflictMessage(const ShortcutBinding& conflict)
{
    return QStringLiteral("This physical trigger and activation are already used by “%1”.").arg(conflict.name);
}

} // namespace

QString rawValue(ApplicationScopeSelection selection)
{
    switch (selection) {
    case ApplicationScopeSelection::allApplications:
        return QStringLiteral("allApplications");
    case ApplicationScopeSelection::specificApplication:
        break;
    }
    return QStringLiteral("specificApplication");
}

// Searches through rawValue instead of keeping a second table, so writing and reading cannot drift
// apart. The match is exact and case-sensitive; other text gives nullopt.
std::optional<ApplicationScopeSelection> applicationScopeSelection(QStringView text)
{
    for (ApplicationScopeSelection selection : allApplicationScopeSelections) {
        if (text == rawValue(selection))
            return selection;
    }
    return std::nullopt;
}

// MARK: StoredShortcuts

BindingEditorState::StoredShortcuts::StoredShortcuts(QList<ShortcutBinding> bindings)
    : m_bindings(std::move(bindings))
{
    // Walking in list order puts positions into the index in ascending order, which firstConflict
    // relies on. The index holds positions, not copies, so m_bindings must not be reordered
    // afterwards.
    for (qsizetype position = 0; position < m_bindings.size(); ++position) {
        const ShortcutBinding& binding = m_bindings[position];
        // A disabled shortcut claims no trigger, so it never enters the index and cannot be
        // reported as a conflict.
        if (!binding.isEnabled)
            continue;
        const QList<ShortcutConflictKey> keys = ShortcutConflictKey::keys(binding);
        if (keys.isEmpty())
            continue;
        // Relies on the keys of one binding differing only in their scope: the first key without
        // its scope then names the group for them all.
        Holders& holders = m_holders[withoutScope(keys.first())];
        for (const ShortcutConflictKey& key : keys) {
            // The earliest holder of a scope goes into first, the others into later. If bindings
            // 0, 2 and 5 share a trigger and a scope, first holds 0 and later holds 2 and 5.
            const auto first = holders.first.constFind(key.scopeIdentifier);
            if (first == holders.first.constEnd()) {
                holders.first.insert(key.scopeIdentifier, position);
                continue;
            }
            // A stored scope may list one application twice.
            if (*first == position)
                continue;
            QList<qsizetype>& later = holders.later[key.scopeIdentifier];
            // Guards against the same application listed twice by a binding that is not the first
            // holder: its position would be the last one appended, so it is not added again.
            if (later.isEmpty() || later.last() != position)
                later.append(position);
        }
    }
}

ShortcutConflictKey BindingEditorState::StoredShortcuts::withoutScope(ShortcutConflictKey key)
{
    key.scopeIdentifier.clear();
    return key;
}

// Finds the conflicting binding that comes first in the stored list, whichever key it matches, and
// skips the one with excludedID.
std::optional<ShortcutBinding> BindingEditorState::StoredShortcuts::firstConflict(
    const QList<ShortcutConflictKey>& keys, const QUuid& excludedID) const
{
    if (keys.isEmpty())
        return std::nullopt;
    const auto holders = m_holders.constFind(withoutScope(keys.first()));
    if (holders == m_holders.constEnd())
        return std::nullopt;
    std::optional<qsizetype> found;
    // Returns true when the current key needs no further search, either because the position was
    // accepted or because it cannot beat the one found. Only the excluded binding gives false,
    // which sends the search on to the next holder.
    const auto consider = [&](qsizetype position) {
        // Positions come in ascending order: the first one not excluded is this key's answer.
        if (found && position >= *found)
            return true;
        if (m_bindings[position].id == excludedID)
            return false;
        found = position;
        return true;
    };
    // Suppose key A is held by 3, and key B by 1, the excluded binding, and then 4. A sets found
    // to 3; B skips 1 and stops at 4, since 4 is not below 3. The answer is 3.
    for (const ShortcutConflictKey& key : keys) {
        const auto first = holders->first.constFind(key.scopeIdentifier);
        if (first == holders->first.constEnd() || consider(*first))
            continue;
        // A scope with a single holder has no entry in later; value then gives an empty list and
        // the loop does nothing.
        for (qsizetype position : holders->later.value(key.scopeIdentifier)) {
            if (consider(position))
                break;
        }
    }
    if (!found)
        return std::nullopt;
    return m_bindings[*found];
}

// MARK: FooterMessage

QString BindingEditorState::FooterMessage::accessibilityLabel() const
{
    return QStringLiteral("Shortcut validation: ") + text;
}

// MARK: BindingEditorState

BindingEditorState::BindingEditorState(std::optional<ShortcutBinding> edited)
    : originalBinding(std::move(edited))
{
    // Set before the early return, so a new shortcut, which starts from 1.0, and an edited one
    // both begin with a quantized duration.
    holdDuration = ShortcutBinding::quantizedHoldDuration(originalBinding ? originalBinding->holdDuration : 1.0);
    if (!originalBinding) {
        // The identifier is fixed when the draft is created, so saving again after a failed
        // attempt yields the same one.
        bindingID = QUuid::createUuid();
        return;
    }
    const ShortcutBinding& e = *originalBinding;
    bindingID = e.id;
    name = e.name;
    trigger = e.trigger;
    triggerInterpretation = e.triggerInterpretation;
    // Kept even when the trigger cannot hold: validation reports it until the trigger changes.
    activationMode = e.activationMode;
    // A Hyper shortcut's action is generated at save time.
    if (e.triggerInterpretation.kind != Interpretation::sectionAsHyper)
        action = e.action;
    if (!e.applicationScope.isAll()) {
        scopeSelection = ApplicationScopeSelection::specificApplication;
        selectedApplications = e.applicationScope.applications;
    }
    isEnabled = e.isEnabled;
}

// The optional is dereferenced directly, so make has to accept the built-in identifier and name
// passed here.
ShortcutApplication BindingEditorState::finderApplication()
{
    return *ShortcutApplication::make(
        QString::fromLatin1(platform::fileManagerBundleIdentifier), displayVocabulary().fileManager);
}

bool BindingEditorState::supportsHoldToTrigger() const
{
    return trigger && trigger->supportsHoldActivation(triggerInterpretation);
}

std::optional<QString> BindingEditorState::holdUnavailableReason() const
{
    // nullopt covers two cases: no trigger recorded yet, and a trigger that can be held.
    if (!trigger || supportsHoldToTrigger())
        return std::nullopt;
    // Checked before the trigger's kind because the reason lies in the interpretation; a Hyper
    // trigger would otherwise get a text about multi-key chords.
    if (triggerInterpretation.kind == Interpretation::sectionAsHyper)
        return QStringLiteral(
            "Hyper sends its generated keyboard shortcut immediately, so Hold to Trigger is unavailable.");
    switch (trigger->kind) {
    case ShortcutTrigger::Kind::unsupported:
        return QStringLiteral("Record a supported trigger before enabling Hold to Trigger.");
    case ShortcutTrigger::Kind::scroll:
        return QStringLiteral("Hold to Trigger is not available for scroll triggers.");
    case ShortcutTrigger::Kind::keyboard:
        // Two or more keys make a chord. A keyboard trigger with fewer that still cannot be held
        // falls through to the general text below.
        if (trigger->keyCodeCount() >= 2)
            return QStringLiteral("Hold to Trigger is available for a single key, modifier-only trigger, or "
                                  "supported mouse button—not multi-key keyboard chords.");
        break;
    case ShortcutTrigger::Kind::mouse:
    case ShortcutTrigger::Kind::modifiersOnly:
        break;
    }
    return QStringLiteral("Hold to Trigger is not available for this trigger.");
}

std::optional<QString> BindingEditorState::triggerSummaryText() const
{
    if (!trigger)
        return std::nullopt;
    return displayText(*trigger, triggerInterpretation);
}

std::optional<QString> BindingEditorState::triggerKindLabel() const
{
    if (!trigger)
        return std::nullopt;
    return kindLabel(*trigger, triggerInterpretation);
}

std::optional<ShortcutTrigger> BindingEditorState::generatedHyperOutput() const
{
    if (!trigger || triggerInterpretation.kind != Interpretation::sectionAsHyper)
        return std::nullopt;
    const std::optional<qint64> key = trigger->sectionHyperKeyCode();
    if (!key)
        return std::nullopt;
    // The output is the one target key with the Hyper modifiers; § itself is not part of it.
    return ShortcutTrigger::keyboard({*key}, ShortcutModifiers::hyper);
}

std::optional<ShortcutApplicationScope> BindingEditorState::resolvedApplicationScope() const
{
    if (scopeSelection == ApplicationScopeSelection::allApplications)
        return ShortcutApplicationScope::all();
    // Specific applications with an empty list is an unfinished choice, not a scope. Returning
    // nullopt keeps it from being taken for all applications.
    if (selectedApplications.isEmpty())
        return std::nullopt;
    return ShortcutApplicationScope::specific(selectedApplications);
}

std::optional<ShortcutBinding> BindingEditorState::conflictingBinding(const StoredShortcuts& stored) const
{
    // A disabled draft conflicts with nothing, so it can be saved with a trigger that another
    // shortcut already uses.
    if (!trigger || !isEnabled)
        return std::nullopt;
    const std::optional<ShortcutApplicationScope> scope = resolvedApplicationScope();
    if (!scope)
        return std::nullopt;
    const QList<ShortcutConflictKey> keys
        = ShortcutConflictKey::keys(*trigger, triggerInterpretation, activationMode, holdDuration, *scope);
    if (keys.isEmpty())
        return std::nullopt;
    // Excluding the draft's own identifier keeps an edited shortcut from conflicting with its
    // stored self.
    return stored.firstConflict(keys, bindingID);
}

// The first broken rule supplies the message, and the order matters: the trigger is known to exist
// before the Hyper and action rules dereference it.
std::optional<QString> BindingEditorState::messageBeforeConflict() const
{
    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty())
        return QStringLiteral("Give this shortcut a name.");
    // Measured after trimming, so spaces around the name do not count towards the limit.
    if (!userPerceivedLengthAtMost(trimmedName, maximumNameLength))
        return QStringLiteral("Shortcut names can contain up to %1 characters.").arg(maximumNameLength);
    if (!trigger || !trigger->isValid())
        return QStringLiteral("Record a keyboard, modifier-only, mouse, or scroll trigger.");
    const auto compatibility = trigger->sectionHyperCompatibility(triggerInterpretation);
    if (compatibility != ShortcutTrigger::SectionHyperCompatibility::compatible)
        return sectionHyperMessage(compatibility);
    if (activationMode == ShortcutActivationMode::holdToTrigger && !supportsHoldToTrigger())
        return QStringLiteral("Choose a trigger that supports Hold to Trigger.");
    if (scopeSelection == ApplicationScopeSelection::specificApplication
        && !isValidApplicationScope(ShortcutApplicationScope::specific(selectedApplications), maximumApplications))
        return QStringLiteral("Choose at least one application where this shortcut should work.");
    // Under "§ as Hyper" the action is always the generated output.
    if (triggerInterpretation.kind != Interpretation::sectionAsHyper) {
        // hyperOutput is refused here because it belongs to the Hyper interpretation alone. A
        // Hyper shortcut is loaded without an action, so switching Hyper off asks the user for
        // one.
        if (!action || !action->isValid() || action->kind == ShortcutAction::Kind::hyperOutput)
            return QStringLiteral("Record a keyboard command or choose a built-in action.");
        if (!action->isCompatible(*trigger))
            return QStringLiteral("Horizontal scrolling requires a scroll trigger.");
    }
    return std::nullopt;
}

std::optional<QString> BindingEditorState::validationMessage(const StoredShortcuts& stored) const
{
    // Returns before the conflict lookup when an earlier rule fails. evaluate applies the same
    // precedence by hand, so a change to the order belongs in both.
    if (std::optional<QString> message = messageBeforeConflict())
        return message;
    if (const std::optional<ShortcutBinding> conflict = conflictingBinding(stored))
        return conflictMessage(*conflict);
    return std::nullopt;
}

std::optional<BindingEditorState::FooterMessage> BindingEditorState::footerMessage(
    const StoredShortcuts& stored) const
{
    return evaluate(stored).footerMessage;
}

QString BindingEditorState::saveButtonTitle() const
{
    return originalBinding ? QStringLiteral("Save Changes") : QStringLiteral("Add Shortcut");
}

bool BindingEditorState::isSaveEnabled(const StoredShortcuts& stored) const
{
    // Does not look at persistenceError, so the user can try again after a failed save without
    // changing anything first.
    return !validationMessage(stored);
}

bool BindingEditorState::canAddFinder() const
{
    return !selectedApplications.contains(finderApplication());
}

BindingEditorState::Evaluation BindingEditorState::evaluate(const StoredShortcuts& stored) const
{
    Evaluation e;
    e.supportsHoldToTrigger = supportsHoldToTrigger();
    e.holdUnavailableReason = holdUnavailableReason();
    e.triggerSummaryText = triggerSummaryText();
    e.triggerKindLabel = triggerKindLabel();
    e.generatedHyperOutput = generatedHyperOutput();
    e.resolvedApplicationScope = resolvedApplicationScope();
    // The footer colours a conflict red even while an earlier rule supplies the message.
    e.conflictingBinding = conflictingBinding(stored);
    e.validationMessage = messageBeforeConflict();
    if (!e.validationMessage && e.conflictingBinding)
        e.validationMessage = conflictMessage(*e.conflictingBinding);
    // A storage error takes the footer ahead of validation but leaves isSaveEnabled alone. Without
    // one, an unnamed draft that also conflicts shows the text about the name with the conflict
    // flag set.
    if (persistenceError)
        e.footerMessage = FooterMessage{*persistenceError, true};
    else if (e.validationMessage)
        e.footerMessage = FooterMessage{*e.validationMessage, e.conflictingBinding.has_value()};
    e.isSaveEnabled = !e.validationMessage;
    return e;
}

void BindingEditorState::setHoldToTrigger(bool on)
{
    // Asking for hold with no trigger, or with one that cannot be held, leaves the draft on
    // normalPress.
    activationMode = on && supportsHoldToTrigger() ? ShortcutActivationMode::holdToTrigger
                                                   : ShortcutActivationMode::normalPress;
}

bool BindingEditorState::isSectionAsHyperOn() const
{
    return triggerInterpretation.kind == Interpretation::sectionAsHyper;
}

void BindingEditorState::setSectionAsHyper(bool on)
{
    const ShortcutTriggerInterpretation previous = triggerInterpretation;
    if (on) {
        triggerInterpretation = ShortcutTriggerInterpretation::sectionAsHyper();
        // Hyper output is sent at once, so hold goes without asking whether the trigger supports
        // it. The draft's action is left in place and is there again if Hyper is switched off.
        activationMode = ShortcutActivationMode::normalPress;
    } else {
        triggerInterpretation = ShortcutTriggerInterpretation::literal();
        // Runs after the interpretation is set back to literal, because the answer about hold
        // support depends on it.
        dropUnsupportedHold();
    }
    // Setting the value it already has is no change of trigger and keeps a shown storage error.
    if (triggerInterpretation != previous)
        handleTriggerChange();
}

void BindingEditorState::setTrigger(std::optional<ShortcutTrigger> newTrigger)
{
    // An equal trigger must not count as a change: it would clear the storage error and drop an
    // unsupported hold that validation still has to report.
    if (newTrigger == trigger)
        return;
    trigger = std::move(newTrigger);
    handleTriggerChange();
}

void BindingEditorState::dropUnsupportedHold()
{
    if (activationMode == ShortcutActivationMode::holdToTrigger && !supportsHoldToTrigger())
        activationMode = ShortcutActivationMode::normalPress;
}

void BindingEditorState::handleTriggerChange()
{
    dropUnsupportedHold();
    // The error belongs to an attempt with the previous trigger, so it no longer describes the
    // draft.
    persistenceError.reset();
}

void BindingEditorState::setScopeSelection(ApplicationScopeSelection selection)
{
    if (selection == scopeSelection)
        return;
    // selectedApplications is not cleared, so switching to all applications and back brings the
    // earlier list up again.
    scopeSelection = selection;
    applicationSelectionError.reset();
}

// Adds all the new applications or none. Duplicates are left out first, and only the remainder
// counts towards the limit: with one place free, two new applications are both refused, while one
// new and one already listed fit.
void BindingEditorState::addApplications(const QList<ShortcutApplication>& applications)
{
    if (applications.isEmpty())
        return;
    // Equality and hashing of applications ignore the case of the bundle identifier.
    QSet<ShortcutApplication> listed(selectedApplications.cbegin(), selectedApplications.cend());
    QList<ShortcutApplication> added;
    for (const ShortcutApplication& application : applications) {
        if (listed.contains(application))
            continue;
        // Recording each accepted application also catches a repeat within the incoming list
        // itself.
        listed.insert(application);
        added.append(application);
    }
    if (added.isEmpty()) {
        applicationSelectionError = applications.size() == 1
            ? QStringLiteral("That application is already selected.")
            : QStringLiteral("Those applications are already selected.");
        return;
    }
    if (selectedApplications.size() + added.size() > maximumApplications) {
        applicationSelectionError = QStringLiteral("A shortcut can target up to %1 applications.").arg(maximumApplications);
        return;
    }
    selectedApplications.append(added);
    applicationSelectionError.reset();
}

// One entry that could not be validated rejects the whole batch, so the list is never extended by
// only part of a choice.
void BindingEditorState::addChosenApplications(const QList<std::optional<ShortcutApplication>>& chosen)
{
    QList<ShortcutApplication> applications;
    applications.reserve(chosen.size());
    for (const std::optional<ShortcutApplication>& application : chosen) {
        if (!application) {
            applicationSelectionError
                = QStringLiteral("TAV could not validate one or more selected application bundles.");
            return;
        }
        applications.append(*application);
    }
    addApplications(applications);
}

void BindingEditorState::addFinder()
{
    addApplications({finderApplication()});
}

void BindingEditorState::removeApplication(const QString& bundleIdentifier)
{
    // Both sides are compared through bundleIdentifierKey, so the spelling passed in need not
    // equal the stored one. The error is cleared even when nothing matched.
    const QString key = bundleIdentifierKey(bundleIdentifier);
    selectedApplications.removeIf(
        [&](const ShortcutApplication& application) { return bundleIdentifierKey(application.bundleIdentifier) == key; });
    applicationSelectionError.reset();
}

std::optional<ShortcutBinding> BindingEditorState::save(const StoredShortcuts& stored) const
{
    if (!trigger)
        return std::nullopt;
    const std::optional<ShortcutApplicationScope> scope = resolvedApplicationScope();
    // Validates again here instead of relying on the button's state; a nullopt result means there
    // is nothing to store.
    if (!scope || validationMessage(stored))
        return std::nullopt;
    ShortcutBinding binding;
    // Tested before the draft's own action, so an action left from before Hyper was switched on is
    // not saved.
    if (triggerInterpretation.kind == Interpretation::sectionAsHyper)
        binding.action = ShortcutAction::simple(ShortcutAction::Kind::hyperOutput);
    else if (action)
        binding.action = *action;
    else
        return std::nullopt;
    binding.id = bindingID;
    binding.name = name.trimmed();
    binding.trigger = *trigger;
    binding.triggerInterpretation = triggerInterpretation;
    // Validation has already refused an unsupported hold; the repeated test keeps that rule where
    // the binding is built.
    binding.activationMode = activationMode == ShortcutActivationMode::holdToTrigger
            && trigger->supportsHoldActivation(triggerInterpretation)
        ? ShortcutActivationMode::holdToTrigger
        : ShortcutActivationMode::normalPress;
    binding.holdDuration = ShortcutBinding::quantizedHoldDuration(holdDuration);
    binding.applicationScope = *scope;
    binding.isEnabled = isEnabled;
    // The callback puts a new shortcut into its request's folder.
    binding.folderID = originalBinding ? originalBinding->folderID : std::nullopt;
    // Editing keeps the original creation time; only a new shortcut is stamped now.
    binding.createdAt = originalBinding ? originalBinding->createdAt : referenceDateNow();
    // The draft has passed validation, so the saved binding carries no repair flags, whatever the
    // original had.
    binding.decodingRequiresRepair = false;
    binding.decodingRepairRequiresAttention = false;
    return binding.normalizedForCompatibility();
}

// nullopt means the save succeeded: it clears an older error and returns true. An error is kept
// for the footer and returns false.
bool BindingEditorState::handleSaveResult(std::optional<QString> error)
{
    persistenceError = std::move(error);
    return !persistenceError;
}

} // namespace tav
