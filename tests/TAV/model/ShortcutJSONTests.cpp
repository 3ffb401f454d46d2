/*
 * Checks how shortcuts are written to JSON and read back: the exact written form, lenient reading
 * of a whole shortcut, strict reading of its parts, ISO dates and random damage. Expected values
 * are JSON text parsed by json(), while throughBytes() sends a value through real file bytes
 * first. The tables for lenient reading take one well-formed shortcut, apply a Change to its
 * object, decode it and compare three flags plus an optional Check. The date form used for writing
 * must also be the one used for reading. The last test feeds in random damage and asks that one
 * write settles the result.
 */
#include "TAV/model/ShortcutJSON.h"

#include "fixtures/ShortcutFixtures.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace tav;
using namespace tav::test;

// Readable failure messages.
void PrintTo(const QJsonValue& value, std::ostream* os)
{
    *os << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).constData();
}

namespace {

using M = ShortcutModifiers;
using Dir = ShortcutTrigger::ScrollDirection;
// Short names for the two ways a date is stored: a number of seconds since the start of 2001, or
// ISO-8601 text. A shortcut does not record which one was used, so the caller has to pass the form
// each time.
constexpr auto seconds = JSONDateForm::referenceSeconds;
constexpr auto iso = JSONDateForm::iso8601;

/// Any JSON value, scalars included.
QJsonValue json(const QByteArray& text)
{
    // The text is wrapped in brackets because QJsonDocument::fromJson takes only an array or an
    // object at the top: "5" is parsed as "[5]" and element 0 is returned. Malformed text records
    // a failure and yields an undefined value, and the test goes on.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]", &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.constData();
    return doc.array().at(0);
}

/// Written as a file writes it and parsed back, so number forms are those of real files.
QJsonValue throughBytes(const QJsonValue& value)
{
    // The same wrapping lets scalars pass. A value built in memory may hold a whole number as a
    // double, while the parser sees only the digits in the text, so comparing parsed values on
    // both sides avoids differences that no file would show. Qt writes NaN and infinity as null,
    // which also becomes visible here.
    QJsonArray wrapper{value};
    const QByteArray bytes = QJsonDocument(wrapper).toJson(QJsonDocument::Indented);
    return QJsonDocument::fromJson(bytes).array().at(0);
}

ShortcutBinding decoded(const QJsonValue& value, JSONDateForm form = seconds)
{
    // For input that is expected to decode, which means a JSON object. A failed decode is recorded
    // and a default shortcut returned, so the caller's later checks run without touching a missing
    // value.
    ShortcutJSONResult<ShortcutBinding> result = decodeShortcutBinding(value, form);
    EXPECT_TRUE(result.hasValue());
    return result ? result.value() : ShortcutBinding{};
}

ShortcutTrigger unsupportedTrigger(std::optional<QString> kept, std::optional<qint64> keyCode = std::nullopt)
{
    // Builds what the reader returns when it gives up on a trigger: the kind is unsupported, the
    // other fields keep their defaults, and kept holds the original kind text, or nothing when
    // there was no usable text.
    ShortcutTrigger t;
    t.kind = ShortcutTrigger::Kind::unsupported;
    t.keyCode = keyCode;
    t.unsupportedRawKind = std::move(kept);
    return t;
}

ShortcutBinding sectionHyperBinding(const ShortcutAction& action)
{
    // A second key follows key code 10 because key code 10 alone with this interpretation is
    // turned off on reading, as the row "section hyper on section alone" shows. With one key the
    // result would no longer be a current-form shortcut.
    ShortcutBinding b = makeBinding(ShortcutTrigger::keyboard({10, 0}, {}), action);
    b.triggerInterpretation = ShortcutTriggerInterpretation::sectionAsHyper();
    return b;
}

/// Current-form shortcuts of every kind of record, all enabled and eligible.
QList<ShortcutBinding> currentFormShortcuts()
{
    // The seven entries are also the seeds of the random test, which picks them by index. A new
    // entry must be enabled, eligible and already in the form the writer produces, otherwise the
    // round trip reports flags or changed values.
    QList<ShortcutBinding> list;
    list.append(makeKeyBinding());
    ShortcutBinding sequence = makeBinding(ShortcutTrigger::keyboard({0, 1, 2}, M::control | M::option),
        ShortcutAction::modifiersOnly(M::command | M::shift), QStringLiteral(" Padded "));
    sequence.folderID = QUuid::createUuid();
    // The fraction must survive in the seconds form and is cut to 788918400 in the ISO form, which
    // stores whole seconds.
    sequence.createdAt = 788918400.123456;
    list.append(sequence);
    ShortcutBinding hold = makeBinding(ShortcutTrigger::mouse(3, {}), ShortcutAction::keyboard(53, {}));
    hold.activationMode = ShortcutActivationMode::holdToTrigger;
    // A value on the quarter-second grid and below the upper limit of 3, so that reading leaves it
    // alone.
    hold.holdDuration = 2.75;
    hold.applicationScope = ShortcutApplicationScope::specific(
        {{QStringLiteral("com.example.Editor"), QStringLiteral("Editor")},
            {QStringLiteral("org.other"), QStringLiteral("Other")}});
    list.append(hold);
    list.append(makeBinding(ShortcutTrigger::scroll(Dir::left, M::command, 4),
        ShortcutAction::simple(ShortcutAction::Kind::horizontalScrollRight)));
    list.append(makeBinding(ShortcutTrigger::modifiersOnly(M::function),
        ShortcutAction::simple(ShortcutAction::Kind::switchInputLanguage)));
    list.append(sectionHyperBinding(ShortcutAction::simple(ShortcutAction::Kind::hyperOutput)));
    ShortcutBinding old = makeKeyBinding();
    // This date is negative both from 2001 and from 1970, so a reader or writer that takes dates
    // as unsigned or stops at 1970 fails here.
    old.createdAt = -1e9; // 1969
    list.append(old);
    return list;
}

} // namespace

// MARK: Writing

TEST(ShortcutJSON, WritesTheCurrentForm)
{
    ShortcutBinding b = makeKeyBinding();
    // The id is given in lower case and expected in upper case, so the writer's own spelling is
    // what gets compared.
    b.id = QUuid::fromString(QStringLiteral("0f8e1d2c-3b4a-5968-8776-a5b4c3d2e1f0"));
    // The comparison covers the complete object, so an extra or missing key fails, while key order
    // does not matter. The null folderID is part of the form: leaving the key out would make the
    // next read ask for a repair. The date is 9131 days after the start of 2001, times 86400,
    // which gives 788918400.
    const QJsonValue expected = json(R"({
        "id": "0F8E1D2C-3B4A-5968-8776-A5B4C3D2E1F0", "name": "Shortcut",
        "trigger": {"kind": "keyboard", "keyCode": 0, "modifiers": 8},
        "triggerInterpretation": "literal", "activationMode": "normalPress", "holdDuration": 1,
        "applicationScope": {"kind": "allApplications"},
        "action": {"kind": "keyboard", "keyCode": 11, "modifiers": 8},
        "isEnabled": true, "folderID": null, "createdAt": 788918400})");
    EXPECT_EQ(throughBytes(encode(b, seconds)), expected);

    // Only createdAt depends on the date form, so the second expectation is the first with that
    // one key replaced.
    QJsonObject isoForm = expected.toObject();
    isoForm[QStringLiteral("createdAt")] = QStringLiteral("2026-01-01T00:00:00Z");
    EXPECT_EQ(throughBytes(encode(b, iso)), QJsonValue(isoForm));
}

TEST(ShortcutJSON, WritesOptionalKeysOnlyWhenPresent)
{
    ShortcutAction terminal = ShortcutAction::simple(ShortcutAction::Kind::terminal);
    terminal.terminalScript = QStringLiteral("say hi");
    // The kind is changed after building a keyboard trigger, so the key codes and the modifier
    // value 64 stay in place. The writer must put out such fields together with the kept kind
    // text, or rewriting a file would lose data of a kind this program does not know.
    ShortcutTrigger futureTrigger = ShortcutTrigger::keyboard({3, 4}, M{64});
    futureTrigger.kind = ShortcutTrigger::Kind::unsupported;
    futureTrigger.unsupportedRawKind = QStringLiteral("hologram");
    ShortcutAction futureAction = ShortcutAction::keyboard(5, M::option);
    futureAction.kind = ShortcutAction::Kind::unsupported;
    futureAction.unsupportedRawKind = QStringLiteral("teleport");

    const struct {
        const char* name;
        QJsonObject written;
        const char* expected;
    } cases[] = {
        {"mouse", encode(ShortcutTrigger::mouse(2, {})),
            R"({"kind": "mouse", "mouseButton": 2, "modifiers": 0})"},
        {"sequence", encode(ShortcutTrigger::keyboard({1, 2, 3}, M::command)),
            R"({"kind": "keyboard", "keyCode": 1, "additionalKeyCodes": [2, 3], "modifiers": 8})"},
        {"scroll without key", encode(ShortcutTrigger::scroll(Dir::down, M::shift)),
            R"({"kind": "scroll", "modifiers": 4, "scrollDirection": "down"})"},
        {"scroll with key", encode(ShortcutTrigger::scroll(Dir::up, {}, 7)),
            R"({"kind": "scroll", "keyCode": 7, "modifiers": 0, "scrollDirection": "up"})"},
        {"future trigger", encode(futureTrigger),
            R"({"kind": "hologram", "keyCode": 3, "additionalKeyCodes": [4], "modifiers": 64})"},
        {"unsupported trigger without text", encode(unsupportedTrigger(std::nullopt)),
            R"({"kind": "unsupported", "modifiers": 0})"},
        {"terminal", encode(terminal), R"({"kind": "terminal", "modifiers": 0, "terminalScript": "say hi"})"},
        {"future action", encode(futureAction), R"({"kind": "teleport", "keyCode": 5, "modifiers": 2})"},
        {"volume", encode(ShortcutAction::simple(ShortcutAction::Kind::decreaseVolume)),
            R"({"kind": "decreaseVolume", "modifiers": 0})"},
        {"specific scope", encode(appScope(QStringLiteral("com.example.x"))),
            R"({"kind": "specificApplications",
             "applications": [{"bundleIdentifier": "com.example.x", "displayName": "com.example.x"}]})"},
    };
    // Exact equality of the objects is what proves that optional keys are left out: a scroll
    // without a key has no keyCode at all, not a null one. The modifiers key is written even when
    // it is 0.
    for (const auto& c : cases)
        EXPECT_EQ(QJsonValue(c.written), json(c.expected)) << c.name;

    // An interpretation is a plain string in JSON, not an object with a kind. An unsupported one
    // writes its kept text, and the word "unsupported" when there is none.
    EXPECT_EQ(encode(ShortcutTriggerInterpretation::sectionAsHyper()),
        QJsonValue(QStringLiteral("sectionAsHyper")));
    EXPECT_EQ(encode(ShortcutTriggerInterpretation::unsupported(QStringLiteral("x"))),
        QJsonValue(QStringLiteral("x")));
    EXPECT_EQ(encode(ShortcutTriggerInterpretation::unsupported(std::nullopt)),
        QJsonValue(QStringLiteral("unsupported")));
}

TEST(ShortcutJSON, WriterNeverProducesNonFiniteNumbers)
{
    ShortcutBinding b = makeKeyBinding();
    b.holdDuration = 1.3;
    // The writer rounds to the nearest quarter second: 1.3 is 5.2 quarters, which becomes 5
    // quarters or 1.25.
    EXPECT_EQ(encode(b, seconds).value(QStringLiteral("holdDuration")).toDouble(), 1.25);
    b.holdDuration = std::numeric_limits<double>::quiet_NaN();
    b.createdAt = std::numeric_limits<double>::infinity();
    // Going through bytes matters here, because a NaN that slipped past the writer would turn into
    // null in the file and be read as damage later. The fallbacks are 1 second for the hold and 0,
    // the start of 2001, for the date.
    const QJsonObject written = throughBytes(encode(b, seconds)).toObject();
    EXPECT_EQ(written.value(QStringLiteral("holdDuration")), QJsonValue(1));
    EXPECT_EQ(written.value(QStringLiteral("createdAt")), QJsonValue(0));
    // Infinity takes the same fallback in the ISO form. It is not clamped to the year 9999, which
    // is what happens to a huge finite date such as 1e300 in iso8601String.
    EXPECT_EQ(encode(b, iso).value(QStringLiteral("createdAt")),
        QJsonValue(QStringLiteral("2001-01-01T00:00:00Z")));
}

// MARK: Round trip

TEST(ShortcutJSON, CurrentFormRoundTripsEnabledWithoutFlags)
{
    for (const ShortcutBinding& original : currentFormShortcuts()) {
        // A precondition of the test: a shortcut that may not run would be turned off on reading,
        // and the checks below would then fail for the wrong reason.
        ASSERT_TRUE(original.isRuntimeEligible()) << original.name.toStdString();
        for (const JSONDateForm form : {seconds, iso}) {
            ShortcutBinding expected = original;
            // The writer rounds down to whole seconds, so the expected date is floored as well:
            // 788918400.123456 becomes 788918400, and -1e9 stays as it is.
            if (form == iso)
                expected.createdAt = std::floor(original.createdAt);
            const ShortcutBinding read = decoded(throughBytes(encode(original, form)), form);
            EXPECT_EQ(read, expected) << original.name.toStdString();
            // These fields are also compared one by one, so they stay covered whatever the
            // equality of two shortcuts takes into account.
            EXPECT_EQ(read.createdAt, expected.createdAt);
            EXPECT_EQ(read.name, original.name);
            EXPECT_EQ(
                read.applicationScope.applications.size(), original.applicationScope.applications.size());
            EXPECT_TRUE(read.isEnabled);
            EXPECT_FALSE(read.decodingRequiresRepair);
            EXPECT_FALSE(read.decodingRepairRequiresAttention);
        }
    }
}

// MARK: Lenient reading of a shortcut

namespace {

using Change = std::function<void(QJsonObject&)>;
using Check = std::function<void(const ShortcutBinding&)>;

// The value is JSON text, so a string needs its own quotes, as in R"("yes")". It is parsed only
// when the change runs. The key is captured as a bare pointer, so pass a literal or something else
// that outlives the returned function.
Change set(const char* key, const QByteArray& value)
{
    return [key, value](QJsonObject& o) { o[QLatin1String(key)] = json(value); };
}
Change drop(const char* key)
{
    return [key](QJsonObject& o) { o.remove(QLatin1String(key)); };
}
// The changes run in the order given. A binding() change replaces the whole object, so it has to
// come first: placed second it would wipe out what the first one set.
Change both(Change a, Change b)
{
    return [a, b](QJsonObject& o) {
        a(o);
        b(o);
    };
}
// This encodes in the seconds form whatever form the run uses. In a run with iso its numeric
// createdAt would be read as damage and turn the shortcut off.
Change binding(const ShortcutBinding& b)
{
    return [b](QJsonObject& o) { o = encode(b, seconds); };
}

// The outcome of a lenient read. Repair means that the stored form should be rewritten, and
// attention that the repair is worth telling the user about. They are separate because some
// repairs are silent, such as filling in a key that is absent.
struct Flags {
    bool enabled;
    bool repair;
    bool attention;
};
constexpr Flags clean{true, false, false};
constexpr Flags repairOnly{true, true, false};
constexpr Flags repairAndTell{true, true, true};
// Used for damage after which running the shortcut could do something other than what was stored:
// it is kept, but disabled and reported.
constexpr Flags turnedOff{false, true, true};
// For shortcuts stored as paused whose content would have turned an enabled one off. They are
// already off and their content is kept, so there is nothing to repair or report.
constexpr Flags offWithoutFlags{false, false, false};

struct ReadCase {
    const char* name;
    Change change;
    Flags flags;
    // Optional: a row without it leaves the std::function empty, and runReadCases then compares
    // the flags alone.
    Check check = {};
};

void runReadCases(const ReadCase* begin, const ReadCase* end, JSONDateForm form = seconds)
{
    for (const ReadCase* c = begin; c != end; ++c) {
        // Each row starts from a newly encoded shortcut, so a change cannot leak into the next
        // row. The change must leave an object behind, because decoded() expects the read to
        // succeed.
        QJsonObject o = encode(makeKeyBinding(), form);
        c->change(o);
        const ShortcutBinding b = decoded(throughBytes(o), form);
        EXPECT_EQ(b.isEnabled, c->flags.enabled) << c->name;
        EXPECT_EQ(b.decodingRequiresRepair, c->flags.repair) << c->name;
        EXPECT_EQ(b.decodingRepairRequiresAttention, c->flags.attention) << c->name;
        if (c->check) {
            // The checks print no row name themselves, so the trace adds it to any failure inside
            // them.
            SCOPED_TRACE(c->name);
            c->check(b);
        }
    }
}

QString repeated(int count)
{
    return QString(count, QLatin1Char('n'));
}

QByteArray quoted(const QString& text)
{
    // Nothing is escaped here, so the text must not contain quotes, backslashes or control
    // characters.
    return '"' + text.toUtf8() + '"';
}

// Entries are numbered from app0. With duplicate set, one more entry is added that differs from
// app0 only in upper and lower case, so appsJson(2, true) has three entries and tests that
// identifiers are compared without regard to case. It needs a count of at least 1, since otherwise
// there is no app0 to repeat.
QByteArray appsJson(int count, bool duplicate = false)
{
    QJsonArray apps;
    for (int i = 0; i < count; ++i)
        apps.append(
            QJsonObject{{QStringLiteral("bundleIdentifier"), QStringLiteral("com.example.app%1").arg(i)},
                {QStringLiteral("displayName"), QStringLiteral("App")}});
    if (duplicate)
        apps.append(QJsonObject{{QStringLiteral("bundleIdentifier"), QStringLiteral("COM.example.APP0")},
            {QStringLiteral("displayName"), QStringLiteral("Again")}});
    return QJsonDocument(QJsonObject{{QStringLiteral("kind"), QStringLiteral("specificApplications")},
                             {QStringLiteral("applications"), apps}})
        .toJson();
}

Check isUnsupportedTrigger = [](const ShortcutBinding& b) {
    EXPECT_EQ(b.trigger.kind, ShortcutTrigger::Kind::unsupported);
    // No kind text is kept in these cases, because the stored value was absent or not an object
    // and so had no kind to read.
    EXPECT_EQ(b.trigger.unsupportedRawKind, std::nullopt);
};
Check isUnsupportedAction = [](const ShortcutBinding& b) {
    EXPECT_EQ(b.action.kind, ShortcutAction::Kind::unsupported);
    EXPECT_EQ(b.action.unsupportedRawKind, std::nullopt);
};
Check allApplications = [](const ShortcutBinding& b) { EXPECT_TRUE(b.applicationScope.isAll()); };
Check normalPress
    = [](const ShortcutBinding& b) { EXPECT_EQ(b.activationMode, ShortcutActivationMode::normalPress); };
// The parameter hides the date form of the same name inside this function. The comparison is
// exact, which works because the expected holds are quarters and a double represents those
// exactly.
Check holdOf(double seconds)
{
    return [seconds](const ShortcutBinding& b) { EXPECT_EQ(b.holdDuration, seconds); };
}
// A lost creation date is replaced by the time of reading. The clock is asked again when the check
// runs, so a difference of up to 60 seconds is allowed.
Check createdNow = [](const ShortcutBinding& b) { EXPECT_NEAR(b.createdAt, referenceDateNow(), 60); };
Check noFolder = [](const ShortcutBinding& b) { EXPECT_EQ(b.folderID, std::nullopt); };

// The trigger decides whether the hold survives reading: one key keeps it, while two keys or a
// scroll fall back to a normal press and turn the shortcut off.
ShortcutBinding holdBinding(const ShortcutTrigger& trigger)
{
    ShortcutBinding b = makeBinding(trigger, ShortcutAction::keyboard(11, M::command));
    b.activationMode = ShortcutActivationMode::holdToTrigger;
    return b;
}

} // namespace

TEST(ShortcutJSON, IdentityNameAndTriggerDamageTurnsTheShortcutOff)
{
    // Damage to the id, name or trigger disables the shortcut but does not discard it. A missing
    // id gets a new one, and a missing or blank name becomes "Recovered Shortcut", while a name
    // that is too long keeps its full text. The limit is 200: one space plus 200 letters makes 201
    // and is refused. An id in braces counts as damage too, although QUuid::fromString would
    // accept it.
    const ReadCase cases[] = {
        {"id missing", drop("id"), turnedOff, [](const ShortcutBinding& b) { EXPECT_FALSE(b.id.isNull()); }},
        {"id with braces", set("id", R"("{0F8E1D2C-3B4A-5968-8776-A5B4C3D2E1F0}")"), turnedOff},
        {"id garbage", set("id", R"("not-a-uuid")"), turnedOff},
        {"id lower case", set("id", R"("0f8e1d2c-3b4a-5968-8776-a5b4c3d2e1f0")"), clean,
            [](const ShortcutBinding& b) {
                // Lower case is a valid spelling and raises no flag. The id is compared through
                // its text form, which is in upper case.
                EXPECT_EQ(uuidString(b.id), QStringLiteral("0F8E1D2C-3B4A-5968-8776-A5B4C3D2E1F0"));
            }},
        {"name missing", drop("name"), turnedOff,
            [](const ShortcutBinding& b) { EXPECT_EQ(b.name, QStringLiteral("Recovered Shortcut")); }},
        {"name only spaces", set("name", R"("   ")"), turnedOff,
            [](const ShortcutBinding& b) { EXPECT_EQ(b.name, QStringLiteral("Recovered Shortcut")); }},
        {"name a number", set("name", "7"), turnedOff},
        {"name padded kept untrimmed", set("name", R"(" Padded ")"), clean,
            [](const ShortcutBinding& b) { EXPECT_EQ(b.name, QStringLiteral(" Padded ")); }},
        {"name of 200", set("name", quoted(repeated(200))), clean},
        {"name of 205 kept", set("name", quoted(repeated(205))), turnedOff,
            [](const ShortcutBinding& b) { EXPECT_EQ(b.name, repeated(205)); }},
        // The stored name counts with its spaces, unlike the eligibility rule of an edited shortcut.
        {"padded name of 201", set("name", quoted(QLatin1Char(' ') + repeated(200))), turnedOff},
        {"trigger missing", drop("trigger"), turnedOff, isUnsupportedTrigger},
        {"trigger null", set("trigger", "null"), turnedOff, isUnsupportedTrigger},
        {"trigger a list", set("trigger", "[]"), turnedOff, isUnsupportedTrigger},
        // A paused shortcut is not made safe, but the damage still calls for a rewrite.
        {"id missing while paused", both(drop("id"), set("isEnabled", "false")), {false, true, true}},
    };
    runReadCases(std::begin(cases), std::end(cases));
}

TEST(ShortcutJSON, InterpretationModeAndHoldDuration)
{
    ShortcutBinding hyperHold
        = sectionHyperBinding(ShortcutAction::simple(ShortcutAction::Kind::hyperOutput));
    // The hold is set on a shortcut whose output is hyper, for the last row of the table. Its
    // trigger has two keys, yet it is not turned off like the ordinary two-key hold.
    hyperHold.activationMode = ShortcutActivationMode::holdToTrigger;

    // A missing key is treated more mildly than a wrong one: without activationMode the shortcut
    // stays enabled, with an unknown or null mode it does not. The hold duration does not disable
    // anything. It moves to the nearest quarter second within the limits, so 3.25 becomes 3.0. A
    // tiny deviation such as 0.4999999 is corrected to 0.5 without a flag, while 1.3 is far enough
    // from 1.25 to be reported.
    const ReadCase cases[] = {
        {"interpretation missing", drop("triggerInterpretation"), repairOnly},
        // The missing interpretation carries earlier damage into unsafe.
        {"interpretation and name missing", both(drop("triggerInterpretation"), drop("name")), turnedOff},
        {"interpretation not text", set("triggerInterpretation", "3"), turnedOff,
            [](const ShortcutBinding& b) {
                // A value that is not text leaves nothing to keep, so the unsupported
                // interpretation carries no text.
                EXPECT_EQ(b.triggerInterpretation, ShortcutTriggerInterpretation::unsupported(std::nullopt));
            }},
        {"interpretation null", set("triggerInterpretation", "null"), turnedOff},
        {"interpretation unknown", set("triggerInterpretation", R"("doubleSection")"), turnedOff,
            [](const ShortcutBinding& b) {
                // Unknown text is kept and written back as it was, so a value this program does
                // not know survives being read and saved, even though the shortcut is turned off.
                EXPECT_EQ(b.triggerInterpretation,
                    ShortcutTriggerInterpretation::unsupported(QStringLiteral("doubleSection")));
                EXPECT_EQ(encode(b, seconds).value(QStringLiteral("triggerInterpretation")),
                    QJsonValue(QStringLiteral("doubleSection")));
            }},
        {"interpretation unknown while paused",
            both(set("triggerInterpretation", R"("doubleSection")"), set("isEnabled", "false")),
            offWithoutFlags},
        {"mode missing", drop("activationMode"), repairOnly, normalPress},
        {"mode unknown", set("activationMode", R"("doubleTap")"), turnedOff, normalPress},
        {"mode null", set("activationMode", "null"), turnedOff, normalPress},
        {"hold missing", drop("holdDuration"), repairOnly, holdOf(1.0)},
        {"hold 1.3 onto the grid", set("holdDuration", "1.3"), repairAndTell, holdOf(1.25)},
        {"hold 1.25", set("holdDuration", "1.25"), clean, holdOf(1.25)},
        {"hold 3 as integer", set("holdDuration", "3"), clean, holdOf(3.0)},
        {"hold just below 0.5", set("holdDuration", "0.4999999"), clean, holdOf(0.5)},
        {"hold 3.25", set("holdDuration", "3.25"), repairAndTell, holdOf(3.0)},
        {"hold as text", set("holdDuration", R"("1.25")"), repairAndTell, holdOf(1.0)},
        {"hold null", set("holdDuration", "null"), repairAndTell, holdOf(1.0)},
        {"hold on one key", binding(holdBinding(ShortcutTrigger::keyboard({0}, M::command))), clean,
            [](const ShortcutBinding& b) {
                // A single key allows the hold, and the mode must come back as stored, without the
                // fallback to a normal press.
                EXPECT_EQ(b.activationMode, ShortcutActivationMode::holdToTrigger);
            }},
        {"hold on two keys", binding(holdBinding(ShortcutTrigger::keyboard({0, 1}, M::command))), turnedOff,
            normalPress},
        {"hold on scroll", binding(holdBinding(ShortcutTrigger::scroll(Dir::up, M::command))), turnedOff,
            normalPress},
        // The store's normalisation drops a § Hyper hold anyway: a rewrite, nothing to tell.
        {"hold on section hyper", binding(hyperHold), repairOnly, normalPress},
    };
    runReadCases(std::begin(cases), std::end(cases));
}

TEST(ShortcutJSON, ScopeActionEnabledFolderAndDate)
{
    // The sizes sit around two limits. With 65 applications the list is kept but the shortcut is
    // turned off, 1024 can still be read, and 1025 is refused as a whole and falls back to all
    // applications.
    const QByteArray apps65 = appsJson(65);
    const QByteArray apps1024 = appsJson(1024);
    const QByteArray apps1025 = appsJson(1025);
    const QByteArray appsNone = appsJson(0);
    const QByteArray appsDuplicate = appsJson(2, true);

    // Falling back to all applications widens where a shortcut works, so an unreadable scope also
    // turns it off. A missing or null scope, in contrast, just means all applications and is
    // repaired silently. The same split applies to createdAt: null is filled with the current
    // time, while unreadable text also disables. A bad folder is reported, but the shortcut merely
    // loses its folder and stays enabled.
    const ReadCase cases[] = {
        {"scope missing", drop("applicationScope"), repairOnly, allApplications},
        {"scope null", set("applicationScope", "null"), repairOnly, allApplications},
        {"legacy scope", set("applicationScope", R"({"kind": "specificApplication",
            "bundleIdentifier": " com.example.x ", "displayName": "X"})"),
            clean,
            [](const ShortcutBinding& b) {
                // This passes although the stored display name is "X" and appScope uses the
                // identifier as the name, so scope equality does not look at display names. The
                // identifier is therefore compared as text below, which also shows that the
                // surrounding spaces were trimmed.
                EXPECT_EQ(b.applicationScope, appScope(QStringLiteral("com.example.x")));
                EXPECT_EQ(
                    b.applicationScope.applications.at(0).bundleIdentifier, QStringLiteral("com.example.x"));
            }},
        {"legacy scope blank name", set("applicationScope", R"({"kind": "specificApplication",
            "bundleIdentifier": "com.example.x", "displayName": " "})"),
            turnedOff, allApplications},
        {"scope kind unknown", set("applicationScope", R"({"kind": "everywhere"})"), turnedOff,
            allApplications},
        {"scope kind missing", set("applicationScope", "{}"), clean, allApplications},
        {"scope of 65 is kept but off", set("applicationScope", apps65), turnedOff,
            [](const ShortcutBinding& b) { EXPECT_EQ(b.applicationScope.applications.size(), 65); }},
        {"scope of 1024 paused", both(set("applicationScope", apps1024), set("isEnabled", "false")),
            offWithoutFlags,
            [](const ShortcutBinding& b) { EXPECT_EQ(b.applicationScope.applications.size(), 1024); }},
        {"scope of 1025", set("applicationScope", apps1025), turnedOff, allApplications},
        {"scope empty", set("applicationScope", appsNone), turnedOff, allApplications},
        {"scope duplicate", set("applicationScope", appsDuplicate), turnedOff, allApplications},
        {"scope entry blank", set("applicationScope", R"({"kind": "specificApplications",
            "applications": [{"bundleIdentifier": "a", "displayName": ""}]})"),
            turnedOff, allApplications},
        {"action missing", drop("action"), turnedOff, isUnsupportedAction},
        {"action null", set("action", "null"), turnedOff, isUnsupportedAction},
        {"terminal", set("action", R"({"kind": "terminal", "modifiers": 0, "terminalScript": "ls"})"),
            turnedOff,
            [](const ShortcutBinding& b) {
                // A terminal action stored as enabled is turned off, but its kind and script are
                // kept, so nothing the user wrote is lost. The same action stored as paused raises
                // no flag.
                EXPECT_EQ(b.action.kind, ShortcutAction::Kind::terminal);
                EXPECT_EQ(b.action.terminalScript, QStringLiteral("ls"));
            }},
        {"terminal paused",
            both(set("action", R"({"kind": "terminal", "modifiers": 0, "terminalScript": "ls"})"),
                set("isEnabled", "false")),
            offWithoutFlags},
        {"hyper output without section interpretation",
            set("action", R"({"kind": "hyperOutput", "modifiers": 0})"), turnedOff},
        {"horizontal scroll on a key", set("action", R"({"kind": "horizontalScrollLeft", "modifiers": 0})"),
            turnedOff},
        {"section hyper with an ordinary action",
            binding(sectionHyperBinding(ShortcutAction::keyboard(11, M::command))), repairOnly},
        {"section hyper on section alone",
            both(binding(sectionHyperBinding(ShortcutAction::simple(ShortcutAction::Kind::hyperOutput))),
                set("trigger", R"({"kind": "keyboard", "keyCode": 10, "modifiers": 0})")),
            turnedOff},
        {"enabled missing", drop("isEnabled"), {false, true, false}},
        {"enabled null", set("isEnabled", "null"), {false, true, false}},
        {"enabled as text", set("isEnabled", R"("yes")"), {false, true, true}},
        {"folder missing", drop("folderID"), repairOnly, noFolder},
        {"folder null", set("folderID", "null"), clean, noFolder},
        {"folder a number", set("folderID", "5"), repairAndTell, noFolder},
        {"folder garbage", set("folderID", R"("root")"), repairAndTell, noFolder},
        {"folder", set("folderID", R"("0f8e1d2c-3b4a-5968-8776-a5b4c3d2e1f0")"), clean,
            [](const ShortcutBinding& b) { EXPECT_TRUE(b.folderID.has_value()); }},
        {"created missing", drop("createdAt"), repairOnly, createdNow},
        {"created null", set("createdAt", "null"), repairOnly, createdNow},
        {"created as text", set("createdAt", R"("yesterday")"), turnedOff, createdNow},
        {"created before 2001", set("createdAt", "-1000000000.25"), clean,
            [](const ShortcutBinding& b) { EXPECT_EQ(b.createdAt, -1000000000.25); }},
        {"unknown keys ignored", set("colour", R"("blue")"), clean},
    };
    runReadCases(std::begin(cases), std::end(cases));

    // At 23:00 with an offset of -01:00 it is already midnight in UTC, the start of 2001, hence
    // 0.0. A date of the other form counts as damage and is not converted: the number 0 turns the
    // shortcut off here, although it is a valid date in the seconds form.
    const ReadCase isoCases[] = {
        {"iso date", set("createdAt", R"("2000-12-31T23:00:00-01:00")"), clean,
            [](const ShortcutBinding& b) { EXPECT_EQ(b.createdAt, 0.0); }},
        {"iso date as a number", set("createdAt", "0"), turnedOff, createdNow},
        {"iso date with fraction", set("createdAt", R"("2001-01-01T00:00:00.5Z")"), turnedOff, createdNow},
    };
    runReadCases(std::begin(isoCases), std::end(isoCases), iso);
}

TEST(ShortcutJSON, NonObjectShortcutsFail)
{
    // Only an object can be recovered field by field, so any other JSON value is an error and not
    // a disabled shortcut. Callers rely on this difference to drop such elements from a list.
    for (const char* text : {"null", "5", R"("shortcut")", "[]", "true"}) {
        const auto result = decodeShortcutBinding(json(text), seconds);
        ASSERT_FALSE(result.hasValue()) << text;
        EXPECT_EQ(result.error(), ShortcutJSONError::notAnObject);
    }
    // An empty object reads: everything is recovered and the shortcut stays off.
    const ShortcutBinding empty = decoded(json("{}"));
    // With every key missing, including isEnabled, the result must be off. The lost id, name,
    // trigger and action are what calls for attention, since a missing isEnabled alone is repaired
    // silently.
    EXPECT_FALSE(empty.isEnabled);
    EXPECT_TRUE(empty.decodingRequiresRepair);
    EXPECT_TRUE(empty.decodingRepairRequiresAttention);
}

// MARK: Triggers and actions

namespace {

// Reads stored, compares the record, then writes it again and compares with writtenBack. The two
// texts differ where damaged or ignored fields are dropped. A failed ASSERT leaves only this
// helper, so the loop that called it goes on with the next row.
template <typename Record, typename Reader>
void expectReadAndWrittenBack(
    Reader reader, const char* stored, const Record& expected, const char* writtenBack)
{
    const auto read = reader(json(stored));
    ASSERT_TRUE(read.hasValue()) << stored;
    EXPECT_EQ(read.value(), expected) << stored;
    // encode is chosen by the type of the record that was read, so triggers and actions share this
    // helper.
    EXPECT_EQ(throughBytes(encode(read.value())), json(writtenBack)) << stored;
}

} // namespace

TEST(ShortcutJSON, DamagedAndFutureTriggersKeepTheirKindText)
{
    // A null pointer stands for a kind that gave no usable text.
    auto kept = [](const char* text) {
        return unsupportedTrigger(text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt);
    };
    ShortcutTrigger future = ShortcutTrigger::keyboard({3, 4}, M{2});
    future.kind = ShortcutTrigger::Kind::unsupported;
    future.unsupportedRawKind = QStringLiteral("hologram");
    // A scroll without a direction is still read as a scroll and not as unsupported. The direction
    // is cleared by hand because the factory function requires one.
    ShortcutTrigger bareScroll = ShortcutTrigger::scroll(Dir::up, M::command);
    bareScroll.scrollDirection.reset();

    // One damaged field costs the trigger its other fields: with keyCode 1.5 the modifiers 8 are
    // not kept either, and only the kind text remains. Null counts as absent, a missing kind means
    // keyboard, and 3.0 is accepted as 3, while 9223372036854775808 is one more than a qint64 can
    // hold. Kinds are case-sensitive, so "Keyboard" is an unknown kind that keeps its key code.
    // The scroll direction is examined for scrolls alone, which is why "diagonal" does no harm to
    // a keyboard trigger.
    const struct {
        const char* stored;
        ShortcutTrigger read;
        const char* writtenBack;
    } cases[] = {
        {R"({"kind": "keyboard", "keyCode": "a", "modifiers": 8})", kept("keyboard"),
            R"({"kind": "keyboard", "modifiers": 0})"},
        {R"({"kind": "keyboard", "keyCode": 1.5, "modifiers": 8})", kept("keyboard"),
            R"({"kind": "keyboard", "modifiers": 0})"},
        {R"({"kind": "keyboard", "keyCode": 9223372036854775808})", kept("keyboard"),
            R"({"kind": "keyboard", "modifiers": 0})"},
        {R"({"kind": "mouse", "mouseButton": 2, "modifiers": "8"})", kept("mouse"),
            R"({"kind": "mouse", "modifiers": 0})"},
        {R"({"kind": "keyboard", "keyCode": 0, "additionalKeyCodes": [1, "2"]})", kept("keyboard"),
            R"({"kind": "keyboard", "modifiers": 0})"},
        {R"({"kind": "keyboard", "keyCode": 0, "additionalKeyCodes": 1})", kept("keyboard"),
            R"({"kind": "keyboard", "modifiers": 0})"},
        {R"({"kind": "hologram", "keyCode": 3, "additionalKeyCodes": [4], "modifiers": 2, "scrollDirection": "up"})",
            future, R"({"kind": "hologram", "keyCode": 3, "additionalKeyCodes": [4], "modifiers": 2})"},
        {R"({"kind": "hologram", "keyCode": true})", kept("hologram"),
            R"({"kind": "hologram", "modifiers": 0})"},
        {R"({"kind": "Keyboard", "keyCode": 0})", unsupportedTrigger(QStringLiteral("Keyboard"), 0),
            R"({"kind": "Keyboard", "keyCode": 0, "modifiers": 0})"},
        {R"({"kind": 4, "keyCode": 0})", kept(nullptr), R"({"kind": "unsupported", "modifiers": 0})"},
        {R"({"kind": "unsupported"})", kept(nullptr), R"({"kind": "unsupported", "modifiers": 0})"},
        {R"({"kind": "scroll", "modifiers": 8})", bareScroll, R"({"kind": "scroll", "modifiers": 8})"},
        {R"({"kind": "scroll", "modifiers": 8, "scrollDirection": null})", bareScroll,
            R"({"kind": "scroll", "modifiers": 8})"},
        {R"({"kind": "scroll", "modifiers": 8, "scrollDirection": "diagonal"})", kept("scroll"),
            R"({"kind": "scroll", "modifiers": 0})"},
        {R"({"kind": "scroll", "scrollDirection": 1})", kept("scroll"),
            R"({"kind": "scroll", "modifiers": 0})"},
        {R"({"kind": "keyboard", "keyCode": 0, "modifiers": 8, "scrollDirection": "diagonal"})",
            ShortcutTrigger::keyboard({0}, M::command),
            R"({"kind": "keyboard", "keyCode": 0, "modifiers": 8})"},
        {R"({"keyCode": 3.0, "modifiers": 4096, "mouseButton": null, "additionalKeyCodes": null})",
            ShortcutTrigger::keyboard({3}, M{4096}),
            R"({"kind": "keyboard", "keyCode": 3, "modifiers": 4096})"},
    };
    for (const auto& c : cases)
        expectReadAndWrittenBack(decodeShortcutTrigger, c.stored, c.read, c.writtenBack);
    EXPECT_EQ(decodeShortcutTrigger(json("[]")).error(), ShortcutJSONError::notAnObject);
}

TEST(ShortcutJSON, DamagedAndFutureActionsKeepTheirKindText)
{
    // Takes the fields in the order ShortcutAction declares them, so a change to that order must
    // be made here as well. The last argument is the kind text kept for an unsupported action.
    auto action = [](ShortcutAction::Kind kind, std::optional<qint64> key, qint64 modifiers,
                      std::optional<QString> script, std::optional<QString> kept) {
        return ShortcutAction{kind, key, M{modifiers}, std::move(script), std::move(kept)};
    };
    using K = ShortcutAction::Kind;
    // Actions follow the same rule as triggers: a readable but unknown kind keeps its key,
    // modifiers and script, while a known kind with a damaged field keeps its kind text alone. A
    // modifiers value of 2.5 is damage because it is not whole. A kind that is a list leaves no
    // text, so "unsupported" is written back.
    const struct {
        const char* stored;
        ShortcutAction read;
        const char* writtenBack;
    } cases[] = {
        {R"({"kind": "terminal", "modifiers": 0, "terminalScript": "echo \"hi\""})",
            action(K::terminal, {}, 0, QStringLiteral("echo \"hi\""), {}),
            R"({"kind": "terminal", "modifiers": 0, "terminalScript": "echo \"hi\""})"},
        {R"({"kind": "terminal", "terminalScript": 5})",
            action(K::unsupported, {}, 0, {}, QStringLiteral("terminal")),
            R"({"kind": "terminal", "modifiers": 0})"},
        {R"({"kind": "teleport", "keyCode": 4, "modifiers": 1, "terminalScript": "x"})",
            action(K::unsupported, 4, 1, QStringLiteral("x"), QStringLiteral("teleport")),
            R"({"kind": "teleport", "keyCode": 4, "modifiers": 1, "terminalScript": "x"})"},
        {R"({"kind": "keyboard", "keyCode": "x", "modifiers": 8})",
            action(K::unsupported, {}, 0, {}, QStringLiteral("keyboard")),
            R"({"kind": "keyboard", "modifiers": 0})"},
        {R"({"kind": "keyboard", "keyCode": 11, "modifiers": 2.5})",
            action(K::unsupported, {}, 0, {}, QStringLiteral("keyboard")),
            R"({"kind": "keyboard", "modifiers": 0})"},
        {R"({"kind": ["keyboard"], "keyCode": 11})", action(K::unsupported, {}, 0, {}, {}),
            R"({"kind": "unsupported", "modifiers": 0})"},
        {R"({"keyCode": 11, "modifiers": null})", action(K::keyboard, 11, 0, {}, {}),
            R"({"kind": "keyboard", "keyCode": 11, "modifiers": 0})"},
        {R"({"kind": "openFinder"})", action(K::openFinder, {}, 0, {}, {}),
            R"({"kind": "openFinder", "modifiers": 0})"},
        {R"({"kind": "horizontalScrollLeft", "modifiers": 0})",
            action(K::horizontalScrollLeft, {}, 0, {}, {}),
            R"({"kind": "horizontalScrollLeft", "modifiers": 0})"},
    };
    for (const auto& c : cases)
        expectReadAndWrittenBack(decodeShortcutAction, c.stored, c.read, c.writtenBack);
    EXPECT_EQ(decodeShortcutAction(json("null")).error(), ShortcutJSONError::notAnObject);
}

TEST(ShortcutJSON, UnknownKindTextsSurviveAWholeShortcutRoundTrip)
{
    QJsonObject o = encode(makeKeyBinding(), seconds);
    o[QStringLiteral("trigger")] = json(R"({"kind": "hologram", "keyCode": 3, "modifiers": 2})");
    o[QStringLiteral("action")] = json(R"({"kind": "teleport", "modifiers": 0})");
    o[QStringLiteral("triggerInterpretation")] = QStringLiteral("mirrored");
    // The shortcut has to be paused for this test. Enabled, its unknown kinds would turn it off
    // and set flags, and the written object could not match the one that was read.
    o[QStringLiteral("isEnabled")] = false;
    const ShortcutBinding read = decoded(o);
    EXPECT_FALSE(read.decodingRequiresRepair);
    // Both sides go through bytes, so their numbers are compared in the form the parser gives
    // them.
    EXPECT_EQ(throughBytes(encode(read, seconds)), throughBytes(o));
}

TEST(ShortcutJSON, Interpretation)
{
    EXPECT_EQ(decodeShortcutTriggerInterpretation(json(R"("literal")")).value(),
        ShortcutTriggerInterpretation::literal());
    EXPECT_EQ(decodeShortcutTriggerInterpretation(json(R"("sectionAsHyper")")).value(),
        ShortcutTriggerInterpretation::sectionAsHyper());
    // The comparison is case-sensitive: "Literal" is unknown text that is kept, not the literal
    // interpretation. Values that are not text are errors at this level, and the reader of a whole
    // shortcut turns them into an unsupported interpretation.
    EXPECT_EQ(decodeShortcutTriggerInterpretation(json(R"("Literal")")).value(),
        ShortcutTriggerInterpretation::unsupported(QStringLiteral("Literal")));
    EXPECT_EQ(decodeShortcutTriggerInterpretation(json("null")).error(), ShortcutJSONError::notText);
    EXPECT_EQ(decodeShortcutTriggerInterpretation(json("{}")).error(), ShortcutJSONError::notText);
}

// MARK: Scopes

TEST(ShortcutJSON, StrictScopeReaderAndItsTexts)
{
    // The table below holds plain pointers into these arrays, so they need names that live to the
    // end of the test. A temporary would be gone before the loop reads it.
    const QByteArray apps1025 = appsJson(1025);
    const QByteArray duplicate = appsJson(1, true);
    // An empty error means the scope can be read. Fields that the kind does not use are ignored,
    // so a wrong applications value does not matter for allApplications. A null kind is accepted
    // like a missing one, while the number 1 is an error. Absent fields, blank fields and bad
    // lists give different errors: a single blank application in a list is applicationIncomplete,
    // but an empty list is scopeIncompleteOrDuplicates.
    const struct {
        const char* stored;
        std::optional<ShortcutJSONError> error;
    } cases[] = {
        {R"({"kind": "allApplications", "applications": 5})", {}},
        {R"({"kind": null})", {}},
        {R"({"kind": "specificApplication", "bundleIdentifier": "a", "displayName": "A"})", {}},
        {R"({"kind": "specificApplication", "bundleIdentifier": "a", "displayName": "\n"})",
            ShortcutJSONError::scopeIncomplete},
        {R"({"kind": "specificApplication", "bundleIdentifier": "a"})",
            ShortcutJSONError::missingOrInvalidField},
        {R"({"kind": "specificApplications", "applications": []})",
            ShortcutJSONError::scopeIncompleteOrDuplicates},
        {apps1025, ShortcutJSONError::scopeIncompleteOrDuplicates},
        {duplicate.constData(), ShortcutJSONError::scopeIncompleteOrDuplicates},
        {R"({"kind": "specificApplications", "applications": [{"bundleIdentifier": " ", "displayName": "A"}]})",
            ShortcutJSONError::applicationIncomplete},
        {R"({"kind": "specificApplications", "applications": [5]})", ShortcutJSONError::notAnObject},
        {R"({"kind": "specificApplications"})", ShortcutJSONError::missingOrInvalidField},
        {R"({"kind": "specificApplications", "applications": {}})", ShortcutJSONError::missingOrInvalidField},
        {R"({"kind": "AllApplications"})", ShortcutJSONError::scopeUnsupported},
        {R"({"kind": 1})", ShortcutJSONError::missingOrInvalidField},
        {R"("allApplications")", ShortcutJSONError::notAnObject},
    };
    for (const auto& c : cases) {
        const auto read = decodeShortcutApplicationScope(json(c.stored));
        EXPECT_EQ(read.hasValue(), !c.error) << c.stored;
        // The error is read only if there is one. If the read succeeded against expectation, the
        // check above has already recorded that.
        if (c.error && !read.hasValue()) {
            EXPECT_EQ(read.error(), *c.error) << c.stored;
        }
    }

    // The full sentences are compared, so rewording one of them in description() means changing it
    // here too.
    EXPECT_EQ(description(ShortcutJSONError::applicationIncomplete),
        QStringLiteral("The saved application is incomplete."));
    EXPECT_EQ(description(ShortcutJSONError::scopeIncomplete),
        QStringLiteral("The saved application scope is incomplete."));
    EXPECT_EQ(description(ShortcutJSONError::scopeIncompleteOrDuplicates),
        QStringLiteral("The saved application scope is incomplete or contains duplicates."));
    EXPECT_EQ(description(ShortcutJSONError::scopeUnsupported),
        QStringLiteral("The saved application scope is unsupported."));

    const auto app
        = decodeShortcutApplication(json(R"({"bundleIdentifier": " com.x\t", "displayName": " X "})"));
    // This stops the test on failure, because the next lines dereference the result. Spaces and
    // tabs around both fields are removed while reading.
    ASSERT_TRUE(app.hasValue());
    EXPECT_EQ(app->bundleIdentifier, QStringLiteral("com.x"));
    EXPECT_EQ(app->displayName, QStringLiteral("X"));
    EXPECT_EQ(decodeShortcutApplication(json(R"({"bundleIdentifier": "com.x", "displayName": 1})")).error(),
        ShortcutJSONError::missingOrInvalidField);
}

TEST(ShortcutJSON, StoredScopeMigrationTable)
{
    const QByteArray apps1024 = appsJson(1024);
    const QByteArray apps1025 = appsJson(1025);
    const QByteArray duplicate = appsJson(1, true);
    // Needing migration is a different question from being readable. An empty object and the old
    // form with one application both read without flags, yet they are reported here because they
    // are not in the current written form. Only an allApplications scope or a valid list of 1 to
    // 1024 distinct applications is left as it is.
    const struct {
        const char* stored; // nullptr: the key is absent
        bool needsMigration;
    } cases[] = {
        {nullptr, true},
        {"null", true},
        {R"("allApplications")", true},
        {"{}", true},
        {R"({"kind": 0})", true},
        {R"({"kind": "allApplications"})", false},
        {R"({"kind": "specificApplication", "bundleIdentifier": "a", "displayName": "A"})", true},
        {R"({"kind": "specificApplications", "applications": [{"bundleIdentifier": "a", "displayName": "A"}]})",
            false},
        {apps1024, false},
        {apps1025, true},
        {duplicate.constData(), true},
        {R"({"kind": "specificApplications", "applications": []})", true},
        {R"({"kind": "specificApplications", "applications": [5]})", true},
        {R"({"kind": "specificApplications", "applications": [{"bundleIdentifier": "a", "displayName": " "}]})",
            true},
        {R"({"kind": "specificApplications", "applications": [{"bundleIdentifier": "a"}]})", true},
        {R"({"kind": "future"})", true},
    };
    for (const auto& c : cases) {
        // An undefined value is what QJsonObject::value() returns for a key that does not exist,
        // so it stands for an absent scope, as opposed to a stored null.
        const QJsonValue stored = c.stored ? json(c.stored) : QJsonValue(QJsonValue::Undefined);
        EXPECT_EQ(applicationScopeStoredValueNeedsMigration(stored), c.needsMigration)
            << (c.stored ? c.stored : "absent");
    }
}

// MARK: Arrays

TEST(ShortcutJSON, LossyArraySkipsElementsThatAreNotObjects)
{
    // Two of the five elements are objects. The number, the text and the null are dropped, while
    // the empty object is recovered as a disabled shortcut and keeps its place in the order.
    const QJsonArray stored{
        encode(makeKeyBinding(), seconds), 5, QStringLiteral("x"), QJsonObject{}, QJsonValue()};
    const auto read = LossyShortcutBindingArray::decode(stored, seconds);
    ASSERT_TRUE(read.hasValue());
    EXPECT_TRUE(read->droppedInvalidElement);
    ASSERT_EQ(read->bindings.size(), 2);
    EXPECT_TRUE(read->bindings.at(0).isEnabled);
    EXPECT_EQ(read->bindings.at(1).name, QStringLiteral("Recovered Shortcut"));

    // An empty array is a valid result without losses. It must not be confused with the error for
    // a value that is not an array at all.
    const auto empty = LossyShortcutBindingArray::decode(QJsonArray{}, seconds);
    ASSERT_TRUE(empty.hasValue());
    EXPECT_FALSE(empty->droppedInvalidElement);
    EXPECT_TRUE(empty->bindings.isEmpty());

    EXPECT_EQ(
        LossyShortcutBindingArray::decode(QJsonObject{}, seconds).error(), ShortcutJSONError::notAnArray);

    // The list comes back equal without any rounding, because the seconds form keeps the fraction
    // of each date.
    const QList<ShortcutBinding> list = currentFormShortcuts();
    const auto again = LossyShortcutBindingArray::decode(throughBytes(encode(list, seconds)), seconds);
    ASSERT_TRUE(again.hasValue());
    EXPECT_EQ(again->bindings, list);
    EXPECT_FALSE(again->droppedInvalidElement);
}

// MARK: ISO-8601 dates

TEST(ShortcutJSON, Iso8601ReaderTable)
{
    // Dates count from the start of 2001, so 1970 lies before zero and the offset is negated.
    const double unixEpoch = -referenceDateUnixOffset;
    // Rows without a date must be refused. The reader takes one exact shape: four-digit year,
    // capital T, seconds without a fraction, and either Z or an offset with a colon below 24:00.
    // In the row for 2024 the offset +23:59 moves the time back to 00:00:59 on the same day. That
    // is 8459 days after the start of 2001, so 8459 * 86400 + 59 = 730857659. The year 1900 has no
    // 29 February, 2000 has one.
    const struct {
        const char* text;
        std::optional<double> date;
    } cases[] = {
        {"2001-01-01T00:00:00Z", 0},
        {"2001-01-01T01:30:00+01:30", 0},
        {"2000-12-31T19:00:00-05:00", 0},
        {"2001-01-01T00:00:00-00:00", 0},
        {"1970-01-01T00:00:00Z", unixEpoch},
        {"1969-12-31T23:59:59Z", unixEpoch - 1},
        {"1900-03-01T00:00:00Z", -3182198400.0},
        {"2000-02-29T12:00:00Z", -26481600.0},
        {"2024-02-29T23:59:59+23:59", 730857659.0},
        {"0000-01-01T00:00:00Z", -63145526400.0},
        {"9999-12-31T23:59:59Z", 252423993599.0},
        {"2001-01-01T00:00:00.5Z", {}},
        {"2001-01-01T00:00:00,5Z", {}},
        {"2001-01-01", {}},
        {"2001-01-01T00:00:00", {}},
        {"2001-01-01T00:00Z", {}},
        {"2001-01-01 00:00:00Z", {}},
        {"2001-01-01t00:00:00z", {}},
        {"2001-01-01T00:00:00+0100", {}},
        {"2001-01-01T00:00:00+01", {}},
        {"2001-01-01T00:00:00+24:00", {}},
        {"2001-01-01T00:00:00+01:60", {}},
        {"2001-02-29T00:00:00Z", {}},
        {"1900-02-29T00:00:00Z", {}},
        {"2001-04-31T00:00:00Z", {}},
        {"2001-13-01T00:00:00Z", {}},
        {"2001-00-01T00:00:00Z", {}},
        {"2001-01-00T00:00:00Z", {}},
        {"2001-01-01T24:00:00Z", {}},
        {"2001-01-01T00:60:00Z", {}},
        {"2001-01-01T00:00:60Z", {}},
        {"+2001-01-01T00:00:00Z", {}},
        {"-001-01-01T00:00:00Z", {}},
        {"2001-01-01T00:00:00ZZ", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseIso8601(QString::fromLatin1(c.text)), c.date) << c.text;
    // Digits of other scripts are not digits here.
    EXPECT_EQ(parseIso8601(QStringLiteral("٢٠٠١-01-01T00:00:00Z")), std::nullopt);
}

TEST(ShortcutJSON, Iso8601WriterFloorsAndClamps)
{
    // In this table the value just before 1970 checks rounding where the Unix time turns negative.
    const double unixEpoch = -referenceDateUnixOffset;
    // Fractions round down, not towards zero: -0.5 becomes one second before 2001, while cutting
    // off the fraction would give midnight. Dates outside the years 0000 to 9999 are clamped to
    // the ends, since the format has four digits for the year and the reader accepts exactly
    // those. NaN has no nearest date and falls back to the start of 2001.
    const struct {
        double date;
        const char* text;
    } cases[] = {
        {0, "2001-01-01T00:00:00Z"},
        {0.999, "2001-01-01T00:00:00Z"},
        {-0.5, "2000-12-31T23:59:59Z"},
        {unixEpoch, "1970-01-01T00:00:00Z"},
        {unixEpoch - 0.25, "1969-12-31T23:59:59Z"},
        {-3182198400.0, "1900-03-01T00:00:00Z"},
        {788918400.75, "2026-01-01T00:00:00Z"},
        {1e300, "9999-12-31T23:59:59Z"},
        {-1e300, "0000-01-01T00:00:00Z"},
        {std::numeric_limits<double>::quiet_NaN(), "2001-01-01T00:00:00Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(iso8601String(c.date), QLatin1String(c.text)) << c.date;

    // Against Qt's own calendar, across 1970 and leap years.
    QRandomGenerator rng(7);
    // The generator has a fixed seed, so a failing value turns up again on the next run.
    for (int i = 0; i < 500; ++i) {
        // Spreads the dates over 4e9 seconds on both sides of 2001, which is about 127 years each
        // way. This covers 1900, which was not a leap year, and 2000, which was.
        const double date = (rng.generateDouble() - 0.5) * 2 * 4e9;
        const QString text = iso8601String(date);
        const qint64 whole = qint64(std::floor(date));
        // Qt counts from 1970, so the offset is added to the floored date. Flooring comes first
        // because a plain cast would round dates before 2001 up.
        const QDateTime qt = QDateTime::fromSecsSinceEpoch(whole + qint64(referenceDateUnixOffset), Qt::UTC);
        ASSERT_EQ(text, qt.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char('Z')) << date;
        // Reading the text back gives the floored date, so writer and reader agree on what was
        // dropped.
        ASSERT_EQ(parseIso8601(text), double(whole)) << text.toStdString();
    }
}

// MARK: Hostile input

namespace {

// The order matters: the first eleven entries are the top-level fields of a shortcut, and the
// random test picks from those alone when it wraps a value. Add nested keys after them, and change
// the 11 there when a top-level field is added.
const char* const fuzzKeys[] = {"id", "name", "trigger", "triggerInterpretation", "activationMode",
    "holdDuration", "applicationScope", "action", "isEnabled", "folderID", "createdAt", "kind", "keyCode",
    "additionalKeyCodes", "mouseButton", "modifiers", "scrollDirection", "terminalScript", "applications",
    "bundleIdentifier", "displayName", "extra"};
// Mostly words the readers know, so that random objects often get past the check of the kind and
// reach the code behind it. The blank and the empty text aim at the rules for names and
// identifiers.
const char* const fuzzTexts[] = {"keyboard", "mouse", "modifiersOnly", "scroll", "unsupported", "terminal",
    "hyperOutput", "horizontalScrollLeft", "literal", "sectionAsHyper", "holdToTrigger", "normalPress",
    "allApplications", "specificApplication", "specificApplications", "up", "left", " ", "",
    "0F8E1D2C-3B4A-5968-8776-A5B4C3D2E1F0", "2001-01-01T00:00:00Z", "com.example.x"};

QJsonValue randomValue(QRandomGenerator& rng, int depth)
{
    // Cases 7 and 8 build lists and objects and are drawn only while depth is above 0. That ends
    // the recursion, since both pass on depth - 1.
    switch (rng.bounded(depth > 0 ? 9 : 7)) {
    case 0:
        return QJsonValue();
    case 1:
        return rng.bounded(2) == 1;
    case 2:
        return qint64(rng.bounded(-3, 140));
    case 3: {
        // Values at the edges of the number rules: fractions on and off the quarter grid,
        // magnitudes beyond any date, 9.3e18 just above the range of a qint64, minus zero, and a
        // number very close to 3. The 8 below must match the length of this list.
        const double specials[] = {0.5, 1.3, 2.75, -1e300, 1e300, 9.3e18, -0.0, 3.0000001};
        return specials[rng.bounded(8)];
    }
    case 4:
        // Covers the whole range of qint64, negative numbers included, far beyond what a double
        // can hold exactly.
        return qint64(rng.generate64());
    case 5:
    case 6:
        return QString::fromLatin1(fuzzTexts[rng.bounded(int(std::size(fuzzTexts)))]);
    case 7: {
        QJsonArray a;
        for (int n = rng.bounded(4); n > 0; --n)
            a.append(randomValue(rng, depth - 1));
        return a;
    }
    default: {
        QJsonObject o;
        // The count is drawn once, before the loop. A key drawn twice replaces the earlier value,
        // so the object may have fewer members than rounds.
        for (int n = rng.bounded(8); n > 0; --n)
            o.insert(
                QLatin1String(fuzzKeys[rng.bounded(int(std::size(fuzzKeys)))]), randomValue(rng, depth - 1));
        return o;
    }
    }
}

/// Mutates a well-formed shortcut: one field at some depth replaced by a random value.
QJsonValue mutated(QJsonValue value, QRandomGenerator& rng, int depth)
{
    // Descends one random key at a time. It replaces the value when it reaches something that is
    // not an object or runs out of depth, so a list is replaced as a whole. The value is passed by
    // copy and the caller's seed stays unchanged.
    if (!value.isObject() || depth == 0)
        return randomValue(rng, 3);
    QJsonObject o = value.toObject();
    const QStringList keys = o.keys();
    // Without a key there is nothing to pick, and indexing the empty list would be invalid.
    if (keys.isEmpty())
        return randomValue(rng, 3);
    const QString key = keys.at(rng.bounded(int(keys.size())));
    // One time in five the key is removed, so missing fields are tested along with wrong ones.
    if (rng.bounded(5) == 0)
        o.remove(key);
    else
        o[key] = mutated(o.value(key), rng, depth - 1);
    return o;
}

} // namespace

TEST(ShortcutJSON, HostileInputReadsSafelyAndSettles)
{
    QRandomGenerator rng(20260101);
    const QList<ShortcutBinding> seeds = currentFormShortcuts();
    // Counts the corrupted texts that became objects again, for the check at the end.
    int truncatedParsed = 0;
    for (int i = 0; i < 3000; ++i) {
        // The date form changes every 2 rounds, the kind of damage every 3 and the seed every 7.
        // These numbers share no factor, so 42 rounds cover all combinations. A number of seeds
        // divisible by 2 or 3 would leave some combinations out.
        const JSONDateForm form = i % 2 ? seconds : iso;
        const QJsonValue seed = encode(seeds.at(i % seeds.size()), form);
        QJsonValue input;
        switch (i % 3) {
        case 0:
            input = randomValue(rng, 4);
            // Three out of four values that are not objects are wrapped as a top-level field.
            // Otherwise most of them would be refused at once as notAnObject and test nothing
            // else.
            if (rng.bounded(4) != 0 && !input.isObject())
                input = QJsonObject{{QLatin1String(fuzzKeys[rng.bounded(11)]), input}};
            break;
        case 1:
            input = seed;
            // Up to three changes are made one after another, so damage in several fields can meet
            // in one shortcut.
            for (int n = 1 + rng.bounded(3); n > 0; --n)
                input = mutated(input, rng, 3);
            break;
        default: {
            // Truncated or corrupted bytes of a real file element.
            QByteArray bytes = QJsonDocument(seed.toObject()).toJson();
            // The new length is less than the old one, so at least the last byte is lost. In about
            // half of the cases one remaining byte is then replaced by a printable character.
            bytes.truncate(rng.bounded(int(bytes.size())));
            if (rng.bounded(2) && !bytes.isEmpty())
                bytes[rng.bounded(int(bytes.size()))] = char(rng.bounded(32, 127));
            // Closed again where a closing is enough, so that most cases reach the reader.
            input = QString::fromLatin1(bytes);
            // The endings are tried in order, and the first that gives an object wins. They close
            // open strings, objects and lists at different depths, or supply a value for a key
            // that was cut off. If none fits, input stays plain text, which the reader must
            // refuse.
            for (const char* closing : {"}", "\"}", "}}", "\"}}", "]}}", "\"]}}", ":0}}", "\":0}}"}) {
                const QJsonDocument doc = QJsonDocument::fromJson(bytes + closing);
                if (doc.isObject()) {
                    input = doc.object();
                    ++truncatedParsed;
                    break;
                }
            }
            break;
        }
        }

        const auto first = decodeShortcutBinding(input, form);
        // Whatever the damage, an object must be read and anything else must fail. There is no
        // third outcome, so an error for an object stops the test here.
        ASSERT_EQ(first.hasValue(), input.isObject());
        if (!first)
            continue;
        const ShortcutBinding& a = first.value();
        // What reads enabled may run once the store has normalised it.
        if (a.isEnabled) {
            // Normalisation comes first because reading leaves some harmless leftovers to it, such
            // as an ordinary action combined with the section-as-hyper interpretation. It is the
            // normalised shortcut that must be allowed to run and to be stored.
            ASSERT_TRUE(a.normalizedForCompatibility().isRuntimeEligible()) << i;
            ASSERT_TRUE(a.normalizedForCompatibility().isPersistable()) << i;
        }
        // One write settles the form: reading what was written and writing again changes nothing.
        const ShortcutBinding b = decoded(throughBytes(encode(a, form)), form);
        // The first read may fill in a new id or the current time. These are then written, so the
        // second and third read find them stored and cannot differ by chance or by the clock.
        const ShortcutBinding c = decoded(throughBytes(encode(b, form)), form);
        // The comparison is between b and c, not a and b, because the first write may still change
        // a damaged shortcut.
        ASSERT_EQ(b, c) << i;
        if (a.isEnabled) {
            // A shortcut that reads as enabled has to meet more: writing it may lose nothing but
            // the fraction of a second in the ISO form. It also has to stay enabled and give no
            // second notice to the user.
            ShortcutBinding expected = a;
            if (form == iso)
                expected.createdAt = std::floor(a.createdAt);
            ASSERT_EQ(b, expected) << i;
            ASSERT_TRUE(b.isEnabled) << i;
            ASSERT_FALSE(b.decodingRepairRequiresAttention) << i;
        }
    }
    // One round in three takes the corrupted branch, 1000 in all. If few of them could be closed
    // into an object, the branch would test little more than the refusal of plain text, so more
    // than 200 are required.
    EXPECT_GT(truncatedParsed, 200);
}
