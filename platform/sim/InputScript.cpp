/*
 * Turns the text notation of engine tests into typed steps, and received events back into text.
 * parse() tries the forms of a token in a fixed order: time, pointer, wheel, swipe, and last mouse
 * button or key with an optional sign. The helpers return an absent value for text that is not
 * theirs, so that the next form can be tried, while reject() ends the whole parse with an
 * exception. describeEvents() works on its own and shares only the key names with the parser.
 */
#include "platform/sim/InputScript.h"

#include "platform/sim/Keys.h"

#include <QStringList>

#include <stdexcept>

namespace tav::sim {

using platform::InputEventType;

namespace {

// Being noreturn, it lets parse() use an optional right after the check that rejects an empty one.
[[noreturn]] void reject(const QString& token)
{
    throw std::invalid_argument(
        QStringLiteral("The input script has a step it cannot read: \"%1\".").arg(token).toStdString());
}

std::optional<qint64> mouseButton(QStringView name)
{
    // A bare "mouse" is refused here, which also makes sure that the character at index 5 exists
    // for the check below.
    if (!name.startsWith(u"mouse") || name.size() == 5)
        return std::nullopt;
    bool ok = false;
    const qint64 button = name.mid(5).toLongLong(&ok);
    // The digit check refuses signed numbers that toLongLong() would take, such as "mouse+1".
    if (!ok || button < 0 || button > 31 || !name.at(5).isDigit())
        return std::nullopt;
    return button;
}

// "V" or "V,H" as whole numbers.
std::optional<std::pair<qint64, qint64>> linePair(QStringView text)
{
    const auto parts = text.split(u',');
    if (parts.size() > 2)
        return std::nullopt;
    bool ok = false;
    const qint64 vertical = parts[0].toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // The horizontal part is optional: "3" gives (3, 0) and "3,-1" gives (3, -1). An empty part,
    // as in "3,", fails the conversion.
    qint64 horizontal = 0;
    if (parts.size() == 2) {
        horizontal = parts[1].toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    return std::make_pair(vertical, horizontal);
}

// Gives seconds: "250ms" becomes 0.25 and "1.5s" becomes 1.5. Absent for a token that is not a
// time, which includes the key name "s", since nothing is left before its suffix.
std::optional<double> duration(QStringView token)
{
    double scale = 1;
    QStringView number;
    // "ms" has to be tested before "s", because "250ms" ends with both and "250m" is not a number.
    if (token.endsWith(u"ms")) {
        scale = 0.001;
        number = token.chopped(2);
    } else if (token.endsWith(u's')) {
        number = token.chopped(1);
    } else {
        return std::nullopt;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !(value >= 0) || number.isEmpty() || !(number.front().isDigit() || number.front() == u'.'))
        return std::nullopt;
    return value * scale;
}

} // namespace

InputScript InputScript::parse(const QString& text)
{
    InputScript script;
    // Only the space character separates tokens, and runs of spaces count as one. Empty text gives
    // a script without steps.
    for (const QString& token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Step step;
        const QStringView view(token);
        // Safe to try before the key names, because a time starts with a digit or a point and no
        // key name that does so ends in "s".
        if (const auto seconds = duration(view)) {
            step.kind = Step::Kind::wait;
            step.seconds = *seconds;
        } else if (view.startsWith(u'@')) {
            const auto parts = view.mid(1).split(u',');
            bool okX = false;
            bool okY = false;
            if (parts.size() != 2)
                reject(token);
            step.kind = Step::Kind::pointer;
            step.point = QPointF(parts[0].toDouble(&okX), parts[1].toDouble(&okY));
            if (!okX || !okY)
                reject(token);
        } else if (view.startsWith(u"wheel:") || view.startsWith(u"hwheel:")) {
            const bool horizontalOnly = view.startsWith(u'h');
            // The offsets are the lengths of "hwheel:" and "wheel:", so only the numbers reach
            // linePair().
            const auto lines = linePair(view.mid(horizontalOnly ? 7 : 6));
            // "hwheel:2" has its single number in the first place of the pair, and it is moved to
            // the horizontal lines below. A second number other than zero would have no meaning
            // there and is rejected.
            if (!lines || (horizontalOnly && lines->second != 0))
                reject(token);
            step.kind = Step::Kind::wheel;
            step.lines = horizontalOnly ? 0 : lines->first;
            step.horizontalLines = horizontalOnly ? lines->first : lines->second;
        } else if (view.startsWith(u"swipe:")) {
            const QStringView direction = view.mid(6);
            step.kind = Step::Kind::swipe;
            if (direction == u"up")
                step.swipe.vertical = 60;
            else if (direction == u"down")
                step.swipe.vertical = -60;
            else if (direction == u"left")
                step.swipe.horizontal = 60;
            else if (direction == u"right")
                step.swipe.horizontal = -60;
            else
                reject(token);
        } else {
            // A leading minus always means release, which is why the key table spells that key
            // "minus". A sign alone leaves an empty name, which neither lookup knows, so it is
            // rejected.
            const bool press = view.startsWith(u'+');
            const bool release = view.startsWith(u'-');
            const QStringView name = press || release ? view.mid(1) : view;
            if (const auto button = mouseButton(name)) {
                step.kind = press ? Step::Kind::mousePress
                    : release     ? Step::Kind::mouseRelease
                                  : Step::Kind::click;
                step.code = *button;
            } else if (const auto code = keyCodeForName(name)) {
                step.kind = press ? Step::Kind::press : release ? Step::Kind::release : Step::Kind::tap;
                step.code = *code;
            } else {
                reject(token);
            }
        }
        script.m_steps.append(step);
    }
    return script;
}

// Each event gives exactly one token, in the order received, so a test can compare the whole
// sequence as one string; no events give an empty string.
QString describeEvents(const QList<platform::InputEvent>& events)
{
    // Six significant digits hide small rounding noise from the gesture arithmetic: 0.1 + 0.2 is
    // written as "0.3".
    const auto number = [](double value) { return QString::number(value, 'g', 6); };
    QStringList tokens;
    for (const auto& event : events) {
        switch (event.type) {
        case InputEventType::keyDown:
            tokens.append(
                (event.isAutorepeat ? QStringLiteral("*") : QStringLiteral("+")) + keyName(event.keyCode));
            break;
        case InputEventType::keyUp:
            tokens.append(QStringLiteral("-") + keyName(event.keyCode));
            break;
        case InputEventType::flagsChanged:
            // A flags-changed event does not say by its type whether the key went down or up, so
            // the sign is derived from the flags. A key that modifierKey() does not know gets its
            // bare name.
            if (const auto* key = modifierKey(event.keyCode))
                tokens.append(
                    (isModifierKeyDown(*key, event.flags) ? QStringLiteral("+") : QStringLiteral("-"))
                    + keyName(event.keyCode));
            else
                tokens.append(keyName(event.keyCode));
            break;
        case InputEventType::leftMouseDown:
        case InputEventType::rightMouseDown:
        case InputEventType::otherMouseDown:
            tokens.append(QStringLiteral("+mouse%1").arg(event.mouseButton));
            break;
        case InputEventType::leftMouseUp:
        case InputEventType::rightMouseUp:
        case InputEventType::otherMouseUp:
            tokens.append(QStringLiteral("-mouse%1").arg(event.mouseButton));
            break;
        case InputEventType::leftMouseDragged:
        case InputEventType::rightMouseDragged:
        case InputEventType::otherMouseDragged:
            tokens.append(QStringLiteral("drag%1").arg(event.mouseButton));
            break;
        case InputEventType::scrollWheel:
            // Wheel ticks are reported in whole lines, continuous gestures in fractional amounts;
            // the momentum phase tells the tail of a gesture from its touched part.
            if (!event.scrollIsContinuous)
                tokens.append(QStringLiteral("wheel:%1,%2")
                                  .arg(event.scrollLineDeltaAxis1)
                                  .arg(event.scrollLineDeltaAxis2));
            else
                tokens.append(
                    (event.momentumPhase != platform::MomentumPhase::none ? QStringLiteral("momentum:")
                                                                          : QStringLiteral("scroll:"))
                    + number(event.scrollFixedDeltaAxis1) + QLatin1Char(',')
                    + number(event.scrollFixedDeltaAxis2));
            break;
        // Types without a notation still leave a token with their number, so an unexpected event
        // shows up in the comparison instead of vanishing.
        default:
            tokens.append(QStringLiteral("type%1").arg(quint32(event.type)));
            break;
        }
    }
    return tokens.join(QLatin1Char(' '));
}

} // namespace tav::sim
