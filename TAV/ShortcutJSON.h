#pragma once
// The JSON form of shortcuts: strict writers that always produce the current
// form, and lenient readers that turn damaged or unknown stored values into
// safe ones and report through the two decoding flags what they had to change.

#include "TAV/JSONTextWriter.h"
#include "TAV/ShortcutBinding.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <utility>
#include <variant>

namespace tav {

/// How the enclosing file stores dates: data files keep seconds since 1 January 2001,
/// preset documents keep ISO-8601 texts.
enum class JSONDateForm { referenceSeconds, iso8601 };

/// Why a stored value could not be read.
enum class ShortcutJSONError {
    notAnObject,
    notAnArray,
    notText,
    missingOrInvalidField,
    applicationIncomplete,
    scopeIncomplete,
    scopeIncompleteOrDuplicates,
    scopeUnsupported,
};

/// The sentence that describes the error.
QString description(ShortcutJSONError error);

/// A value read from JSON, or the reason it could not be read.
template <typename T> class ShortcutJSONResult {
public:
    ShortcutJSONResult(T value)
        : m_state(std::move(value))
    {
    }
    ShortcutJSONResult(ShortcutJSONError error)
        : m_state(error)
    {
    }

    bool hasValue() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return hasValue(); }
    const T& value() const { return std::get<T>(m_state); }
    T& value() { return std::get<T>(m_state); }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }
    /// Only meaningful when there is no value.
    ShortcutJSONError error() const { return std::get<ShortcutJSONError>(m_state); }

private:
    std::variant<T, ShortcutJSONError> m_state;
};

// MARK: Writers

QJsonObject encode(const ShortcutBinding& binding, JSONDateForm dateForm);
QJsonObject encode(const ShortcutTrigger& trigger);
/// A single JSON text.
QJsonValue encode(const ShortcutTriggerInterpretation& interpretation);
QJsonObject encode(const ShortcutApplicationScope& scope);
QJsonObject encode(const ShortcutApplication& application);
QJsonObject encode(const ShortcutAction& action);
/// A JSON array of shortcuts in list order.
QJsonArray encode(const QList<ShortcutBinding>& bindings, JSONDateForm dateForm);
/// The same array written as text with sorted keys, without building it as a QJsonArray first.
void write(JSONTextWriter& writer, const QList<ShortcutBinding>& bindings, JSONDateForm dateForm);

/// A date in the given form; never NaN or infinity, which JSON cannot hold.
QJsonValue encodeDate(ReferenceDate date, JSONDateForm dateForm);

// MARK: Readers

/// Lenient: fails only when the value is not an object. Damage is repaired and reported
/// through decodingRequiresRepair and decodingRepairRequiresAttention.
ShortcutJSONResult<ShortcutBinding> decodeShortcutBinding(const QJsonValue& value, JSONDateForm dateForm);
/// Lenient: fails only when the value is not an object; a damaged trigger keeps its kind text.
ShortcutJSONResult<ShortcutTrigger> decodeShortcutTrigger(const QJsonValue& value);
/// Lenient: fails only when the value is not an object; a damaged action keeps its kind text.
ShortcutJSONResult<ShortcutAction> decodeShortcutAction(const QJsonValue& value);
/// Fails only when the value is not a text; unknown texts are kept.
ShortcutJSONResult<ShortcutTriggerInterpretation> decodeShortcutTriggerInterpretation(
    const QJsonValue& value);
/// Strict; also reads the legacy single-application form.
ShortcutJSONResult<ShortcutApplicationScope> decodeShortcutApplicationScope(const QJsonValue& value);
/// Strict; both texts are stored trimmed.
ShortcutJSONResult<ShortcutApplication> decodeShortcutApplication(const QJsonValue& value);

/// A date in the given form; absent when the value is not one.
std::optional<ReferenceDate> decodeDate(const QJsonValue& value, JSONDateForm dateForm);

/// Whether a raw stored "applicationScope" value (undefined when the key is absent) is anything
/// but the current, well-formed form, so that the file is rewritten.
bool applicationScopeStoredValueNeedsMigration(const QJsonValue& storedScope);

/// The readable elements of a stored shortcut array; an element that is not an object is skipped.
struct LossyShortcutBindingArray {
    QList<ShortcutBinding> bindings;
    bool droppedInvalidElement = false;

    /// Fails only when the value is not an array.
    static ShortcutJSONResult<LossyShortcutBindingArray> decode(
        const QJsonValue& value, JSONDateForm dateForm);
};

// MARK: ISO-8601 dates

/// "YYYY-MM-DDTHH:MM:SSZ" in UTC, floored to whole seconds; dates outside the years
/// 0000...9999 are clamped to them.
QString iso8601String(ReferenceDate date);
/// Exactly "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "+HH:MM"/"-HH:MM", with a real calendar date.
std::optional<ReferenceDate> parseIso8601(QStringView text);

} // namespace tav
