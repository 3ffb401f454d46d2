#pragma once
// Scroll triggers: what one scroll event says (its deltas, continuity and
// phases), which direction a movement goes, and the accumulation that decides
// how much movement makes one firing and how often a gesture may fire.

#include "TAV/model/ShortcutBinding.h"

#include "platform/Clock.h"
#include "platform/InputEvent.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace tav {

/// The movement one scroll event carries. Positive vertical is up, positive horizontal is left;
/// points for continuous (trackpad) events, lines for wheel ticks.
struct ScrollSample {
    double horizontal = 0;
    double vertical = 0;
    bool isContinuous = false;
    bool isMomentum = false;
    qint64 scrollPhase = platform::ScrollPhase::none;
    qint64 momentumPhase = platform::MomentumPhase::none;

    /// The larger of the absolute deltas.
    double magnitude() const;

    bool operator==(const ScrollSample&) const = default;
};

ScrollSample scrollSample(const platform::InputEvent& event);

/// The event's own time in seconds, or the uptime `now` (seconds) when it carries none.
double scrollEventTimestamp(const platform::InputEvent& event, double now);

/// The scroll gesture a scroll trigger accumulates.
struct ScrollTriggerRuntimeContext {
    QUuid bindingID;
    ShortcutTrigger::ScrollDirection direction = ShortcutTrigger::ScrollDirection::up;
    std::optional<qint64> keyCode;
    ShortcutModifiers modifiers;
    /// Lower-cased.
    std::optional<QString> frontmostBundleIdentifier;
    std::optional<qint32> frontmostProcessIdentifier;
    bool isContinuous = false;

    bool operator==(const ScrollTriggerRuntimeContext&) const = default;
};

/// What becomes of one scroll event of a scroll trigger's gesture.
enum class ScrollTriggerOutcome { pass, consume, fire };

/// A classified movement: its direction, and how far it strays onto the other axis when it was kept
/// in an expected direction (0 when the dominant axis decided).
struct ScrollDirectionClassification {
    std::optional<ShortcutTrigger::ScrollDirection> direction;
    double crossAxisMagnitude = 0;

    bool operator==(const ScrollDirectionClassification&) const = default;
};

/// Scroll-trigger accumulation; a default-made value is the fresh state. Timestamps are the scroll
/// events' own times in seconds.
struct ScrollTriggerRuntimeState {
    /// Events further apart than this (or out of order) start a new gesture.
    static constexpr double maximumEventGap = 0.3;
    /// Continuous movement that makes one firing.
    static constexpr double continuousFireMagnitude = 10;
    /// One event counts at most this much, and no more than maximumAccumulatedMagnitude is kept.
    static constexpr double maximumEventMagnitude = 64;
    static constexpr double maximumAccumulatedMagnitude = 128;
    static constexpr double minimumContinuousFireInterval = 0.12;
    static constexpr double minimumDiscreteFireInterval = 0.05;
    /// A movement stays in the expected direction while the other axis is at most this times its own.
    static constexpr double expectedDirectionRatio = 1.2;
    /// Without an expected direction, an axis this much larger than the other decides outright.
    static constexpr double dominantAxisRatio = 1.15;

    std::optional<ScrollTriggerRuntimeContext> context;
    double accumulatedMagnitude = 0;
    std::optional<double> lastEventTimestamp;
    std::optional<double> lastFireTimestamp;
    bool claimedPhysicalGesture = false;

    /// A gesture under way keeps its direction while the movement agrees with it.
    static ScrollDirectionClassification classifyDirection(
        std::optional<ShortcutTrigger::ScrollDirection> expected, double horizontal, double vertical);

    ScrollTriggerOutcome process(
        bool isMomentum, const ScrollTriggerRuntimeContext& context, double magnitude, double timestamp);

    bool operator==(const ScrollTriggerRuntimeState&) const = default;
};

} // namespace tav
