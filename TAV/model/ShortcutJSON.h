#pragma once
// The JSON form of shortcuts and folders: strict writers that always produce
// the current form, and lenient readers that turn damaged or unknown stored
// values into safe ones and report through their decoding flags what they had
// to change.

#include "TAV/model/JSONDates.h"
#include "TAV/model/JSONTextWriter.h"
#include "TAV/model/ShortcutBinding.h"
#include "TAV/model/ShortcutFolder.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <exception>
#include <utility>
#include <variant>

namespace tav {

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

/// Whether a raw stored "applicationScope" value (undefined when the key is absent) is anything
/// but the current, well-formed form, so that the file is rewritten.
bool applicationScopeStoredValueNeedsMigration(const QJsonValue& storedScope);
/// Whether a stored shortcut element keeps its application scope in an older or damaged form.
/// `decoded`, when given, is the scope decodeShortcutBinding read from the element; it answers
/// for a "specificApplications" list without reading the list again.
bool storedScopeNeedsMigration(const QJsonObject& element, const ShortcutApplicationScope* decoded = nullptr);
/// Whether a stored shortcut element lacks a well-formed "folderID" (a UUID text or null).
bool storedFolderIDNeedsMigration(const QJsonObject& element);

/// The readable elements of a stored shortcut array; an element that is not an object is skipped.
struct LossyShortcutBindingArray {
    QList<ShortcutBinding> bindings;
    bool droppedInvalidElement = false;

    /// Fails only when the value is not an array.
    static ShortcutJSONResult<LossyShortcutBindingArray> decode(
        const QJsonValue& value, JSONDateForm dateForm);
};

/// A whole number that fits 64 bits; absent for anything else (text, fractions, null).
std::optional<qint64> decodeInteger(const QJsonValue& value);
/// A UUID text in the strict 8-4-4-4-12 form; absent for anything else.
std::optional<QUuid> decodeUuid(const QJsonValue& value);

/// The elements `decode` can read (it returns a ShortcutJSONResult), in order; `dropped` is set
/// when one could not be read and was skipped.
template <typename T, typename Decode>
QList<T> decodeReadableElements(const QJsonArray& elements, Decode&& decode, bool& dropped)
{
    QList<T> result;
    result.reserve(elements.size());
    for (const QJsonValue& element : elements) {
        if (ShortcutJSONResult<T> read = decode(element))
            result.append(std::move(read.value()));
        else
            dropped = true;
    }
    return result;
}

/// Every element read with `decode`; absent as soon as one cannot be read.
template <typename T, typename Decode>
std::optional<QList<T>> decodeAllElements(const QJsonArray& elements, Decode&& decode)
{
    QList<T> result;
    result.reserve(elements.size());
    for (const QJsonValue& element : elements) {
        ShortcutJSONResult<T> read = decode(element);
        if (!read)
            return std::nullopt;
        result.append(std::move(read.value()));
    }
    return result;
}

// MARK: Folders

/// Exactly the four keys "id", "name", "sortOrder", "createdAt".
QJsonObject encode(const ShortcutFolder& folder, JSONDateForm dateForm);
/// A JSON array of folders in list order.
QJsonArray encode(const QList<ShortcutFolder>& folders, JSONDateForm dateForm);

/// Fails when a key is missing or unreadable. The name is stored trimmed and a negative
/// sortOrder as 0; either change sets decodingRequiresRepair.
ShortcutJSONResult<ShortcutFolder> decodeShortcutFolder(const QJsonValue& value, JSONDateForm dateForm);

/// The readable elements of a stored folder array, in file order.
struct LossyShortcutFolderArray {
    QList<ShortcutFolder> folders;
    bool droppedInvalidElement = false;

    /// Fails only when the value is not an array.
    static ShortcutJSONResult<LossyShortcutFolderArray> decode(
        const QJsonValue& value, JSONDateForm dateForm);
};

// MARK: Whole texts

/// The top-level array of a JSON text; throws JSONReadError for anything else.
QJsonArray parseJSONArray(const QByteArray& bytes);

} // namespace tav
