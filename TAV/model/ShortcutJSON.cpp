#include "TAV/model/ShortcutJSON.h"

#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tav {

namespace {

const QString kRecoveredName = QStringLiteral("Recovered Shortcut");
const QString kUnsupported = QStringLiteral("unsupported");

namespace Key {
const QString id = QStringLiteral("id");
const QString name = QStringLiteral("name");
const QString trigger = QStringLiteral("trigger");
const QString triggerInterpretation = QStringLiteral("triggerInterpretation");
const QString activationMode = QStringLiteral("activationMode");
const QString holdDuration = QStringLiteral("holdDuration");
const QString applicationScope = QStringLiteral("applicationScope");
const QString action = QStringLiteral("action");
const QString isEnabled = QStringLiteral("isEnabled");
const QString folderID = QStringLiteral("folderID");
const QString createdAt = QStringLiteral("createdAt");
const QString kind = QStringLiteral("kind");
const QString keyCode = QStringLiteral("keyCode");
const QString additionalKeyCodes = QStringLiteral("additionalKeyCodes");
const QString mouseButton = QStringLiteral("mouseButton");
const QString modifiers = QStringLiteral("modifiers");
const QString scrollDirection = QStringLiteral("scrollDirection");
const QString terminalScript = QStringLiteral("terminalScript");
const QString applications = QStringLiteral("applications");
const QString bundleIdentifier = QStringLiteral("bundleIdentifier");
const QString displayName = QStringLiteral("displayName");
const QString sortOrder = QStringLiteral("sortOrder");
} // namespace Key

namespace ScopeKind {
const QString allApplications = QStringLiteral("allApplications");
const QString specificApplication = QStringLiteral("specificApplication");
const QString specificApplications = QStringLiteral("specificApplications");
} // namespace ScopeKind

bool isAbsentOrNull(const QJsonValue& v)
{
    return v.isUndefined() || v.isNull();
}

// Qt folds whole doubles into integers and back, so "an integer" is any number with a
// whole value that fits 64 bits; toInteger reports a misfit only through its default.
std::optional<qint64> wholeNumber(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const qint64 a = v.toInteger(0);
    if (a != v.toInteger(1))
        return std::nullopt;
    return a;
}

/// Reads an optional integer field: absent or null is no value; anything but a whole number fails.
bool readOptionalInteger(const QJsonObject& o, const QString& key, std::optional<qint64>& out)
{
    const QJsonValue v = o.value(key);
    if (isAbsentOrNull(v))
        return true;
    out = wholeNumber(v);
    return out.has_value();
}

bool readModifiers(const QJsonObject& o, ShortcutModifiers& out)
{
    std::optional<qint64> raw;
    if (!readOptionalInteger(o, Key::modifiers, raw))
        return false;
    out.rawValue = raw.value_or(0);
    return true;
}

template <typename Enum, size_t N>
std::optional<Enum> caseFromName(const QString& text, const std::array<Enum, N>& cases)
{
    for (Enum c : cases) {
        if (caseName(c) == text)
            return c;
    }
    return std::nullopt;
}

constexpr std::array<ShortcutTrigger::Kind, 4> kKnownTriggerKinds = {ShortcutTrigger::Kind::keyboard,
    ShortcutTrigger::Kind::mouse, ShortcutTrigger::Kind::modifiersOnly, ShortcutTrigger::Kind::scroll};
constexpr std::array<ShortcutTrigger::ScrollDirection, 4> kScrollDirections
    = {ShortcutTrigger::ScrollDirection::up, ShortcutTrigger::ScrollDirection::down,
        ShortcutTrigger::ScrollDirection::left, ShortcutTrigger::ScrollDirection::right};
constexpr std::array<ShortcutAction::Kind, 10> kKnownActionKinds
    = {ShortcutAction::Kind::keyboard, ShortcutAction::Kind::modifiersOnly, ShortcutAction::Kind::hyperOutput,
        ShortcutAction::Kind::switchInputLanguage, ShortcutAction::Kind::openFinder,
        ShortcutAction::Kind::terminal, ShortcutAction::Kind::increaseVolume,
        ShortcutAction::Kind::decreaseVolume, ShortcutAction::Kind::horizontalScrollLeft,
        ShortcutAction::Kind::horizontalScrollRight};
constexpr std::array<ShortcutActivationMode, 2> kActivationModes
    = {ShortcutActivationMode::normalPress, ShortcutActivationMode::holdToTrigger};

/// The "kind" of a trigger or an action. Absent is the first (keyboard) kind; a text that
/// names no known kind is kept so it can be written back.
template <typename Kind, size_t N> struct KindRead {
    Kind kind = Kind::keyboard;
    /// The text found, when "kind" was a text.
    std::optional<QString> text;
    /// The text, when it named no kind ("unsupported" names the unsupported kind).
    std::optional<QString> unrecognised;
    bool failed = false;

    KindRead(const QJsonObject& o, const std::array<Kind, N>& known)
    {
        const QJsonValue v = o.value(Key::kind);
        if (v.isUndefined())
            return;
        if (!v.isString()) {
            kind = Kind::unsupported;
            failed = true;
            return;
        }
        text = v.toString();
        if (const std::optional<Kind> k = caseFromName(*text, known)) {
            kind = *k;
        } else {
            kind = Kind::unsupported;
            if (*text != kUnsupported)
                unrecognised = text;
        }
    }

    /// The record as read; when any field was damaged, an empty record of the unsupported kind
    /// that keeps the kind text, so that writing it back keeps at least the kind.
    template <typename Record> Record finish(Record read, bool fieldsFailed) const
    {
        if (failed || fieldsFailed) {
            Record damaged;
            damaged.kind = Kind::unsupported;
            damaged.unsupportedRawKind = unrecognised ? unrecognised : text;
            return damaged;
        }
        // Kept beside the fields, so that a future kind survives a round trip with them.
        read.unsupportedRawKind = unrecognised;
        return read;
    }
};

QString kindText(const QString& known, bool isUnsupported, const std::optional<QString>& kept)
{
    if (!isUnsupported)
        return known;
    return kept.value_or(kUnsupported);
}

} // namespace

QString description(ShortcutJSONError error)
{
    switch (error) {
    case ShortcutJSONError::notAnObject:
        return QStringLiteral("The saved value is not a JSON object.");
    case ShortcutJSONError::notAnArray:
        return QStringLiteral("The saved value is not a JSON array.");
    case ShortcutJSONError::notText:
        return QStringLiteral("The saved value is not text.");
    case ShortcutJSONError::missingOrInvalidField:
        return QStringLiteral("The saved value is missing a field or has a field of the wrong type.");
    case ShortcutJSONError::applicationIncomplete:
        return QStringLiteral("The saved application is incomplete.");
    case ShortcutJSONError::scopeIncomplete:
        return QStringLiteral("The saved application scope is incomplete.");
    case ShortcutJSONError::scopeIncompleteOrDuplicates:
        return QStringLiteral("The saved application scope is incomplete or contains duplicates.");
    case ShortcutJSONError::scopeUnsupported:
        return QStringLiteral("The saved application scope is unsupported.");
    }
    return {};
}

// MARK: Writers

namespace {

/// Builds a QJsonValue through the same calls as JSONTextWriter, so that both outputs come
/// from one description of the form.
class JSONValueBuilder {
public:
    void beginObject() { m_open.push_back({true, {}, {}, std::exchange(m_key, {})}); }
    void endObject() { close(); }
    void beginArray() { m_open.push_back({false, {}, {}, std::exchange(m_key, {})}); }
    void endArray() { close(); }
    void key(const QString& key) { m_key = key; }
    void value(const QString& text) { put(text); }
    void value(qint64 number) { put(number); }
    void value(double number) { put(number); }
    void value(bool flag) { put(flag); }
    void null() { put(QJsonValue(QJsonValue::Null)); }

    QJsonValue take() { return std::exchange(m_result, {}); }
    QJsonObject takeObject() { return take().toObject(); }
    QJsonArray takeArray() { return take().toArray(); }

private:
    struct Container {
        bool isObject;
        QJsonObject object;
        QJsonArray array;
        /// The key under which the container goes into its parent.
        QString key;
    };

    void close()
    {
        Container done = std::move(m_open.back());
        m_open.pop_back();
        m_key = std::move(done.key);
        if (done.isObject)
            put(std::move(done.object));
        else
            put(std::move(done.array));
    }

    void put(const QJsonValue& v)
    {
        if (m_open.empty())
            m_result = v;
        else if (m_open.back().isObject)
            m_open.back().object.insert(m_key, v);
        else
            m_open.back().array.append(v);
    }

    std::vector<Container> m_open;
    QString m_key;
    QJsonValue m_result;
};

// The writers below give every object's keys in sorted order, as the text writer requires.

template <typename Writer> void write(Writer& w, const ShortcutTrigger& trigger)
{
    w.beginObject();
    if (!trigger.additionalKeyCodes.isEmpty()) {
        w.key(Key::additionalKeyCodes);
        w.beginArray();
        for (qint64 code : trigger.additionalKeyCodes)
            w.value(code);
        w.endArray();
    }
    if (trigger.keyCode) {
        w.key(Key::keyCode);
        w.value(*trigger.keyCode);
    }
    w.key(Key::kind);
    w.value(kindText(caseName(trigger.kind), trigger.kind == ShortcutTrigger::Kind::unsupported,
        trigger.unsupportedRawKind));
    w.key(Key::modifiers);
    w.value(trigger.modifiers.rawValue);
    if (trigger.mouseButton) {
        w.key(Key::mouseButton);
        w.value(*trigger.mouseButton);
    }
    if (trigger.scrollDirection) {
        w.key(Key::scrollDirection);
        w.value(caseName(*trigger.scrollDirection));
    }
    w.endObject();
}

template <typename Writer> void write(Writer& w, const ShortcutTriggerInterpretation& interpretation)
{
    switch (interpretation.kind) {
    case ShortcutTriggerInterpretation::Kind::literal:
        w.value(QStringLiteral("literal"));
        return;
    case ShortcutTriggerInterpretation::Kind::sectionAsHyper:
        w.value(QStringLiteral("sectionAsHyper"));
        return;
    case ShortcutTriggerInterpretation::Kind::unsupported:
        break;
    }
    w.value(interpretation.unsupportedText.value_or(kUnsupported));
}

template <typename Writer> void write(Writer& w, const ShortcutApplication& application)
{
    w.beginObject();
    w.key(Key::bundleIdentifier);
    w.value(application.bundleIdentifier);
    w.key(Key::displayName);
    w.value(application.displayName);
    w.endObject();
}

template <typename Writer> void write(Writer& w, const ShortcutApplicationScope& scope)
{
    w.beginObject();
    if (!scope.isAll()) {
        w.key(Key::applications);
        w.beginArray();
        for (const ShortcutApplication& app : scope.applications)
            write(w, app);
        w.endArray();
    }
    w.key(Key::kind);
    w.value(scope.isAll() ? ScopeKind::allApplications : ScopeKind::specificApplications);
    w.endObject();
}

template <typename Writer> void write(Writer& w, const ShortcutAction& action)
{
    w.beginObject();
    if (action.keyCode) {
        w.key(Key::keyCode);
        w.value(*action.keyCode);
    }
    w.key(Key::kind);
    w.value(kindText(
        caseName(action.kind), action.kind == ShortcutAction::Kind::unsupported, action.unsupportedRawKind));
    w.key(Key::modifiers);
    w.value(action.modifiers.rawValue);
    if (action.terminalScript) {
        w.key(Key::terminalScript);
        w.value(*action.terminalScript);
    }
    w.endObject();
}

template <typename Writer> void writeDate(Writer& w, ReferenceDate date, JSONDateForm dateForm)
{
    if (dateForm == JSONDateForm::iso8601)
        w.value(iso8601String(date));
    else
        // JSON has no NaN or infinity (Qt would write null); the reference date stands in.
        w.value(std::isfinite(date) ? date : 0.0);
}

template <typename Writer> void write(Writer& w, const ShortcutBinding& binding, JSONDateForm dateForm)
{
    w.beginObject();
    w.key(Key::action);
    write(w, binding.action);
    w.key(Key::activationMode);
    w.value(caseName(binding.activationMode));
    w.key(Key::applicationScope);
    write(w, binding.applicationScope);
    w.key(Key::createdAt);
    writeDate(w, binding.createdAt, dateForm);
    w.key(Key::folderID);
    if (binding.folderID)
        w.value(uuidString(*binding.folderID));
    else
        w.null();
    w.key(Key::holdDuration);
    // The quantised value is always finite.
    w.value(ShortcutBinding::quantizedHoldDuration(binding.holdDuration));
    w.key(Key::id);
    w.value(uuidString(binding.id));
    w.key(Key::isEnabled);
    w.value(binding.isEnabled);
    w.key(Key::name);
    w.value(binding.name);
    w.key(Key::trigger);
    write(w, binding.trigger);
    w.key(Key::triggerInterpretation);
    write(w, binding.triggerInterpretation);
    w.endObject();
}

template <typename Writer>
void write(Writer& w, const QList<ShortcutBinding>& bindings, JSONDateForm dateForm)
{
    w.beginArray();
    for (const ShortcutBinding& binding : bindings)
        write(w, binding, dateForm);
    w.endArray();
}

template <typename Record> QJsonObject built(const Record& record)
{
    JSONValueBuilder builder;
    write(builder, record);
    return builder.takeObject();
}

} // namespace

QJsonObject encode(const ShortcutTrigger& trigger)
{
    return built(trigger);
}

QJsonValue encode(const ShortcutTriggerInterpretation& interpretation)
{
    JSONValueBuilder builder;
    write(builder, interpretation);
    return builder.take();
}

QJsonObject encode(const ShortcutApplication& application)
{
    return built(application);
}

QJsonObject encode(const ShortcutApplicationScope& scope)
{
    return built(scope);
}

QJsonObject encode(const ShortcutAction& action)
{
    return built(action);
}

QJsonValue encodeDate(ReferenceDate date, JSONDateForm dateForm)
{
    JSONValueBuilder builder;
    writeDate(builder, date, dateForm);
    return builder.take();
}

QJsonObject encode(const ShortcutBinding& binding, JSONDateForm dateForm)
{
    JSONValueBuilder builder;
    write(builder, binding, dateForm);
    return builder.takeObject();
}

QJsonArray encode(const QList<ShortcutBinding>& bindings, JSONDateForm dateForm)
{
    JSONValueBuilder builder;
    write(builder, bindings, dateForm);
    return builder.takeArray();
}

void write(JSONTextWriter& writer, const QList<ShortcutBinding>& bindings, JSONDateForm dateForm)
{
    write<JSONTextWriter>(writer, bindings, dateForm);
}

// MARK: Readers

ShortcutJSONResult<ShortcutTrigger> decodeShortcutTrigger(const QJsonValue& value)
{
    if (!value.isObject())
        return ShortcutJSONError::notAnObject;
    const QJsonObject o = value.toObject();
    using Kind = ShortcutTrigger::Kind;

    const KindRead<Kind, 4> kind(o, kKnownTriggerKinds);
    bool failed = false;

    ShortcutTrigger t;
    t.kind = kind.kind;
    failed |= !readOptionalInteger(o, Key::keyCode, t.keyCode);
    const QJsonValue additional = o.value(Key::additionalKeyCodes);
    if (!isAbsentOrNull(additional)) {
        if (additional.isArray()) {
            const QJsonArray codes = additional.toArray();
            t.additionalKeyCodes.reserve(codes.size());
            for (const QJsonValue& code : codes) {
                const std::optional<qint64> n = wholeNumber(code);
                if (!n) {
                    failed = true;
                    break;
                }
                t.additionalKeyCodes.append(*n);
            }
        } else {
            failed = true;
        }
    }
    failed |= !readOptionalInteger(o, Key::mouseButton, t.mouseButton);
    failed |= !readModifiers(o, t.modifiers);
    if (t.kind == Kind::scroll) {
        const QJsonValue direction = o.value(Key::scrollDirection);
        if (!isAbsentOrNull(direction)) {
            t.scrollDirection
                = direction.isString() ? caseFromName(direction.toString(), kScrollDirections) : std::nullopt;
            failed |= !t.scrollDirection;
        }
    }

    return kind.finish(std::move(t), failed);
}

ShortcutJSONResult<ShortcutAction> decodeShortcutAction(const QJsonValue& value)
{
    if (!value.isObject())
        return ShortcutJSONError::notAnObject;
    const QJsonObject o = value.toObject();
    using Kind = ShortcutAction::Kind;

    const KindRead<Kind, 10> kind(o, kKnownActionKinds);
    bool failed = false;

    ShortcutAction a;
    a.kind = kind.kind;
    failed |= !readOptionalInteger(o, Key::keyCode, a.keyCode);
    failed |= !readModifiers(o, a.modifiers);
    const QJsonValue script = o.value(Key::terminalScript);
    if (!isAbsentOrNull(script)) {
        if (script.isString())
            a.terminalScript = script.toString();
        else
            failed = true;
    }

    return kind.finish(std::move(a), failed);
}

ShortcutJSONResult<ShortcutTriggerInterpretation> decodeShortcutTriggerInterpretation(const QJsonValue& value)
{
    if (!value.isString())
        return ShortcutJSONError::notText;
    const QString text = value.toString();
    if (text == QLatin1String("literal"))
        return ShortcutTriggerInterpretation::literal();
    if (text == QLatin1String("sectionAsHyper"))
        return ShortcutTriggerInterpretation::sectionAsHyper();
    return ShortcutTriggerInterpretation::unsupported(text);
}

namespace {

/// The two texts of an application object, untrimmed; absent unless both are texts.
std::optional<std::pair<QString, QString>> applicationTexts(const QJsonObject& o)
{
    const QJsonValue bundle = o.value(Key::bundleIdentifier);
    const QJsonValue name = o.value(Key::displayName);
    if (!bundle.isString() || !name.isString())
        return std::nullopt;
    return std::pair{bundle.toString(), name.toString()};
}

} // namespace

ShortcutJSONResult<ShortcutApplication> decodeShortcutApplication(const QJsonValue& value)
{
    if (!value.isObject())
        return ShortcutJSONError::notAnObject;
    const auto texts = applicationTexts(value.toObject());
    if (!texts)
        return ShortcutJSONError::missingOrInvalidField;
    if (std::optional<ShortcutApplication> app = ShortcutApplication::make(texts->first, texts->second))
        return *app;
    return ShortcutJSONError::applicationIncomplete;
}

ShortcutJSONResult<ShortcutApplicationScope> decodeShortcutApplicationScope(const QJsonValue& value)
{
    if (!value.isObject())
        return ShortcutJSONError::notAnObject;
    const QJsonObject o = value.toObject();
    const QJsonValue kind = o.value(Key::kind);
    if (isAbsentOrNull(kind))
        return ShortcutApplicationScope::all();
    if (!kind.isString())
        return ShortcutJSONError::missingOrInvalidField;
    const QString kindText = kind.toString();

    if (kindText == ScopeKind::allApplications)
        return ShortcutApplicationScope::all();

    if (kindText == ScopeKind::specificApplication) {
        const auto texts = applicationTexts(o);
        if (!texts)
            return ShortcutJSONError::missingOrInvalidField;
        if (std::optional<ShortcutApplication> app = ShortcutApplication::make(texts->first, texts->second))
            return ShortcutApplicationScope::specific({*app});
        return ShortcutJSONError::scopeIncomplete;
    }

    if (kindText == ScopeKind::specificApplications) {
        const QJsonValue list = o.value(Key::applications);
        if (!list.isArray())
            return ShortcutJSONError::missingOrInvalidField;
        const QJsonArray entries = list.toArray();
        // Counted before the entries are read, so an oversized list costs nothing more.
        if (entries.isEmpty() || entries.size() > ShortcutBinding::maximumPersistableApplications)
            return ShortcutJSONError::scopeIncompleteOrDuplicates;
        QList<ShortcutApplication> apps;
        apps.reserve(entries.size());
        for (const QJsonValue& entry : entries) {
            ShortcutJSONResult<ShortcutApplication> app = decodeShortcutApplication(entry);
            if (!app)
                return app.error();
            apps.append(app.value());
        }
        ShortcutApplicationScope scope = ShortcutApplicationScope::specific(std::move(apps));
        if (!isValidApplicationScope(scope, ShortcutBinding::maximumPersistableApplications))
            return ShortcutJSONError::scopeIncompleteOrDuplicates;
        return scope;
    }

    return ShortcutJSONError::scopeUnsupported;
}

bool applicationScopeStoredValueNeedsMigration(const QJsonValue& storedScope)
{
    if (!storedScope.isObject())
        return true;
    const QJsonValue kind = storedScope.toObject().value(Key::kind);
    if (!kind.isString())
        return true;
    const QString kindText = kind.toString();
    if (kindText == ScopeKind::allApplications)
        return false;
    // A list is in the current form exactly when the strict reader takes it.
    return kindText != ScopeKind::specificApplications
        || !decodeShortcutApplicationScope(storedScope).hasValue();
}

bool storedScopeNeedsMigration(const QJsonObject& element, const ShortcutApplicationScope* decoded)
{
    const QJsonValue scope = element.value(Key::applicationScope);
    // A "specificApplications" list is in the current form exactly when the element decoder could
    // read it (a list it cannot read leaves all applications), so it is not read a second time.
    if (decoded && scope.isObject()
        && scope.toObject().value(Key::kind).toString() == ScopeKind::specificApplications)
        return decoded->isAll();
    return applicationScopeStoredValueNeedsMigration(scope);
}

bool storedFolderIDNeedsMigration(const QJsonObject& element)
{
    const QJsonValue folder = element.value(Key::folderID);
    if (folder.isNull())
        return false;
    return !folder.isString() || !parseUuid(folder.toString());
}

ShortcutJSONResult<ShortcutBinding> decodeShortcutBinding(const QJsonValue& value, JSONDateForm dateForm)
{
    if (!value.isObject())
        return ShortcutJSONError::notAnObject;
    const QJsonObject o = value.toObject();
    using IK = ShortcutTriggerInterpretation::Kind;

    // repair: the stored form must be rewritten; attention: the user must be told;
    // unsafe: the shortcut must not stay enabled.
    bool repair = false;
    bool attention = false;
    bool unsafe = false;
    auto damaged = [&] {
        attention = true;
        repair = true;
    };
    auto damagedUnsafe = [&] {
        damaged();
        unsafe = true;
    };
    ShortcutBinding b;

    // id, name, trigger: damage only notes attention; it turns into repair and unsafe with the
    // interpretation below.
    const std::optional<QUuid> parsedId = decodeUuid(o.value(Key::id));
    if (parsedId) {
        b.id = *parsedId;
    } else {
        b.id = QUuid::createUuid();
        attention = true;
    }

    const QJsonValue name = o.value(Key::name);
    if (name.isString() && !name.toString().trimmed().isEmpty()) {
        b.name = name.toString();
    } else {
        b.name = kRecoveredName;
        attention = true;
    }

    if (ShortcutJSONResult<ShortcutTrigger> trigger = decodeShortcutTrigger(o.value(Key::trigger))) {
        b.trigger = trigger.value();
    } else {
        b.trigger = ShortcutTrigger{};
        b.trigger.kind = ShortcutTrigger::Kind::unsupported;
        attention = true;
    }

    // triggerInterpretation
    const QJsonValue interpretation = o.value(Key::triggerInterpretation);
    if (interpretation.isUndefined()) {
        b.triggerInterpretation = ShortcutTriggerInterpretation::literal();
        repair = true;
        unsafe = unsafe || attention;
    } else if (ShortcutJSONResult<ShortcutTriggerInterpretation> read
        = decodeShortcutTriggerInterpretation(interpretation)) {
        b.triggerInterpretation = read.value();
        repair = repair || attention;
        unsafe = unsafe || attention || b.triggerInterpretation.kind == IK::unsupported;
    } else {
        b.triggerInterpretation = ShortcutTriggerInterpretation::unsupported(std::nullopt);
        damagedUnsafe();
    }

    // activationMode
    const QJsonValue mode = o.value(Key::activationMode);
    b.activationMode = ShortcutActivationMode::normalPress;
    if (mode.isUndefined()) {
        repair = true;
    } else if (const auto read
        = mode.isString() ? caseFromName(mode.toString(), kActivationModes) : std::nullopt) {
        b.activationMode = *read;
    } else {
        damagedUnsafe();
    }

    // holdDuration
    const QJsonValue hold = o.value(Key::holdDuration);
    b.holdDuration = 1.0;
    if (hold.isUndefined()) {
        repair = true;
    } else if (!hold.isDouble() || !std::isfinite(hold.toDouble())) {
        damaged();
    } else {
        const double stored = hold.toDouble();
        b.holdDuration = ShortcutBinding::quantizedHoldDuration(stored);
        if (std::abs(b.holdDuration - stored) >= 0.000001)
            damaged();
    }

    // A hold the trigger cannot do. With § as Hyper the store's normalisation drops the
    // hold anyway, so only the rewrite is needed.
    if (b.activationMode == ShortcutActivationMode::holdToTrigger
        && !b.trigger.supportsHoldActivation(b.triggerInterpretation)) {
        b.activationMode = ShortcutActivationMode::normalPress;
        repair = true;
        if (b.triggerInterpretation.kind != IK::sectionAsHyper) {
            attention = true;
            unsafe = true;
        }
    }

    // applicationScope
    const QJsonValue scope = o.value(Key::applicationScope);
    if (isAbsentOrNull(scope)) {
        repair = true;
    } else if (ShortcutJSONResult<ShortcutApplicationScope> read = decodeShortcutApplicationScope(scope)) {
        b.applicationScope = read.value();
    } else {
        damagedUnsafe();
    }

    // action
    if (ShortcutJSONResult<ShortcutAction> action = decodeShortcutAction(o.value(Key::action))) {
        b.action = action.value();
    } else {
        b.action = ShortcutAction{};
        b.action.kind = ShortcutAction::Kind::unsupported;
        damagedUnsafe();
    }

    // isEnabled
    const QJsonValue enabled = o.value(Key::isEnabled);
    bool storedEnabled = false;
    if (isAbsentOrNull(enabled))
        repair = true;
    else if (enabled.isBool())
        storedEnabled = enabled.toBool();
    else
        damagedUnsafe();

    // folderID: null is the root list; a missing key is an older form.
    const QJsonValue folder = o.value(Key::folderID);
    if (folder.isUndefined()) {
        repair = true;
    } else if (!folder.isNull()) {
        b.folderID = decodeUuid(folder);
        if (!b.folderID)
            damaged();
    }

    // createdAt
    const QJsonValue created = o.value(Key::createdAt);
    if (isAbsentOrNull(created)) {
        b.createdAt = referenceDateNow();
        repair = true;
    } else if (const std::optional<ReferenceDate> read = decodeDate(created, dateForm)) {
        b.createdAt = *read;
    } else {
        b.createdAt = referenceDateNow();
        damagedUnsafe();
    }

    // May it stay enabled? With § as Hyper an ordinary action is accepted, since the store's
    // normalisation turns it into the Hyper output.
    const std::optional<ShortcutAction> hyperOutput = b.hyperOutputAction();
    const bool hyperOutputValid = hyperOutput && hyperOutput->isValid();
    bool actionPasses = false;
    if (b.triggerInterpretation.kind == IK::sectionAsHyper) {
        const bool ordinary = b.action.kind != ShortcutAction::Kind::hyperOutput
            && b.action.kind != ShortcutAction::Kind::unsupported && b.action.isValid()
            && b.action.isCompatible(b.trigger);
        if (ordinary) {
            repair = true;
            actionPasses = hyperOutputValid;
        } else {
            actionPasses = b.action.kind == ShortcutAction::Kind::hyperOutput && hyperOutputValid;
        }
    } else {
        actionPasses = b.action.kind != ShortcutAction::Kind::hyperOutput && b.action.isValid()
            && b.action.isCompatible(b.trigger);
    }

    bool triggerPasses = false;
    switch (b.triggerInterpretation.kind) {
    case IK::literal:
        triggerPasses = b.trigger.isValid();
        break;
    case IK::sectionAsHyper:
        triggerPasses = b.trigger.isValid()
            && b.trigger.sectionHyperCompatibility(b.triggerInterpretation)
                == ShortcutTrigger::SectionHyperCompatibility::compatible;
        break;
    case IK::unsupported:
        break;
    }

    // The name counts as stored, surrounding spaces included.
    const bool nameFits = userPerceivedLengthAtMost(b.name, ShortcutBinding::maximumEligibleNameLength);
    const bool eligible = actionPasses && triggerPasses && b.hasValidHoldDuration()
        && isValidApplicationScope(b.applicationScope, ShortcutBinding::maximumEligibleApplications)
        && nameFits;

    b.isEnabled = storedEnabled && !unsafe && eligible;
    const bool changed = storedEnabled && !b.isEnabled;
    b.decodingRequiresRepair = repair || changed;
    b.decodingRepairRequiresAttention = attention || changed;
    return b;
}

ShortcutJSONResult<LossyShortcutBindingArray> LossyShortcutBindingArray::decode(
    const QJsonValue& value, JSONDateForm dateForm)
{
    if (!value.isArray())
        return ShortcutJSONError::notAnArray;
    LossyShortcutBindingArray result;
    result.bindings = decodeReadableElements<ShortcutBinding>(
        value.toArray(), [&](const QJsonValue& e) { return decodeShortcutBinding(e, dateForm); },
        result.droppedInvalidElement);
    return result;
}

std::optional<qint64> decodeInteger(const QJsonValue& value)
{
    return wholeNumber(value);
}

std::optional<QUuid> decodeUuid(const QJsonValue& value)
{
    return value.isString() ? parseUuid(value.toString()) : std::nullopt;
}

// MARK: Folders

QJsonObject encode(const ShortcutFolder& folder, JSONDateForm dateForm)
{
    return {{Key::id, uuidString(folder.id)}, {Key::name, folder.name}, {Key::sortOrder, folder.sortOrder},
        {Key::createdAt, encodeDate(folder.createdAt, dateForm)}};
}

QJsonArray encode(const QList<ShortcutFolder>& folders, JSONDateForm dateForm)
{
    QJsonArray array;
    for (const ShortcutFolder& folder : folders)
        array.append(encode(folder, dateForm));
    return array;
}

ShortcutJSONResult<ShortcutFolder> decodeShortcutFolder(const QJsonValue& value, JSONDateForm dateForm)
{
    if (!value.isObject())
        return ShortcutJSONError::notAnObject;
    const QJsonObject o = value.toObject();
    ShortcutFolder folder;

    const std::optional<QUuid> id = decodeUuid(o.value(Key::id));
    if (!id)
        return ShortcutJSONError::missingOrInvalidField;
    folder.id = *id;

    const QJsonValue name = o.value(Key::name);
    if (!name.isString())
        return ShortcutJSONError::missingOrInvalidField;
    const QString storedName = name.toString();
    folder.name = storedName.trimmed();
    folder.decodingRequiresRepair = folder.name != storedName;

    const std::optional<qint64> sortOrder = wholeNumber(o.value(Key::sortOrder));
    if (!sortOrder)
        return ShortcutJSONError::missingOrInvalidField;
    folder.sortOrder = std::max<qint64>(*sortOrder, 0);
    folder.decodingRequiresRepair |= *sortOrder < 0;

    const std::optional<ReferenceDate> created = decodeDate(o.value(Key::createdAt), dateForm);
    if (!created)
        return ShortcutJSONError::missingOrInvalidField;
    folder.createdAt = *created;
    return folder;
}

ShortcutJSONResult<LossyShortcutFolderArray> LossyShortcutFolderArray::decode(
    const QJsonValue& value, JSONDateForm dateForm)
{
    if (!value.isArray())
        return ShortcutJSONError::notAnArray;
    LossyShortcutFolderArray result;
    result.folders = decodeReadableElements<ShortcutFolder>(
        value.toArray(), [&](const QJsonValue& e) { return decodeShortcutFolder(e, dateForm); },
        result.droppedInvalidElement);
    return result;
}

// MARK: Whole texts

QJsonArray parseJSONArray(const QByteArray& bytes)
{
    return parseJSONArray(
        bytes, notJSONError, [] { return JSONReadError(description(ShortcutJSONError::notAnArray)); });
}

} // namespace tav
