#pragma once
// Horizontal scrolling from a scroll trigger: the gesture state that decides,
// event by event, whether to convert, swallow or pass (so one physical gesture
// and its momentum tail are converted as a whole or not at all), and the
// in-place rewrite of a scroll event into a horizontal one.

#include "TAV/engine/SyntheticEventMarker.h"
#include "TAV/model/ShortcutBinding.h"

#include "platform/InputEvent.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace tav {

enum class HorizontalScrollDirection { left, right };

/// "left" or "right".
QString rawValue(HorizontalScrollDirection direction);

/// The identity of one conversion: which shortcut, where, and in which direction.
struct HorizontalScrollConversionContext {
    QUuid bindingID;
    ShortcutTrigger trigger;
    /// As the scroll handler builds it: the active bundle identifier lower-cased; compared as exact text.
    std::optional<QString> frontmostBundleIdentifier;
    std::optional<qint32> frontmostProcessIdentifier;
    HorizontalScrollDirection actionDirection = HorizontalScrollDirection::left;

    bool operator==(const HorizontalScrollConversionContext&) const = default;
};

/// What to do with a momentum event of an active gesture.
enum class HorizontalScrollContinuation { convert, swallow, pass };

/// The gesture being converted. Timestamps are the scroll events' own times in seconds.
struct HorizontalScrollGestureState {
    /// Events further apart than this (or out of order) belong to different gestures.
    static constexpr double maximumEventGap = 0.35;
    /// Wheel ticks closer together than this after a converted one are swallowed.
    static constexpr double minimumDiscreteTickInterval = 0.03;

    std::optional<HorizontalScrollConversionContext> activeContext;
    bool isSuppressingTail = false;
    std::optional<double> lastEventTimestamp;
    std::optional<double> lastDiscreteConversionTimestamp;

    struct BeginResult {
        bool shouldConvert = false;
        bool startsNewGesture = false;

        bool operator==(const BeginResult&) const = default;
    };

    /// A scroll event (not momentum) that matches a horizontal-scroll shortcut.
    BeginResult begin(const HorizontalScrollConversionContext& context, bool isContinuous, double timestamp);
    /// A momentum event while a gesture may be active; `context` is absent when the event matches no
    /// horizontal-scroll shortcut.
    HorizontalScrollContinuation continueGesture(
        const std::optional<HorizontalScrollConversionContext>& context, double timestamp);
    /// Other input: the rest of an active gesture is swallowed.
    void interrupt();

    bool operator==(const HorizontalScrollGestureState&) const = default;
};

/// Rewrites scroll events in place into horizontal scrolling.
class HorizontalScrollExecutor {
public:
    static constexpr double maximumContinuousPoints = 240;
    static constexpr double maximumDiscreteLines = 12;

    explicit HorizontalScrollExecutor(qint64 syntheticEventMarker = tav::syntheticEventMarker)
        : m_syntheticEventMarker(syntheticEventMarker)
    {
    }

    qint64 syntheticEventMarker() const { return m_syntheticEventMarker; }

    /// Returns true (failed, event untouched) unless `magnitude` is a positive finite number. Left is
    /// a positive horizontal delta, right a negative one.
    bool convert(platform::InputEvent& event, HorizontalScrollDirection direction, bool isContinuous,
        bool isMomentum, qint64 scrollPhase, qint64 momentumPhase, double magnitude) const;

private:
    qint64 m_syntheticEventMarker;
};

} // namespace tav
