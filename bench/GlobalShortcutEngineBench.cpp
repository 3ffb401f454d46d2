// The engine's tap callback under a list of mixed shortcuts (2000 unless a
// benchmark names the count, 20 to 20000 where flatness is the point): per-event
// median and p99 nanoseconds and heap allocations per event, next to the plain
// candidate scan the trigger index replaces.
//
// The engine is built on the virtual desktop. Its tap is created through a thin
// wrapper of the desktop's taps that keeps the callback and the run loop the tap
// attaches to, so each batch of events runs as one task on the engine's own event
// thread and calls the callback there directly: the engine's state is never
// touched from another thread. Each event is timed on its own; allocations are
// counted only on the event thread, only while the engine works.

#include "TAV/engine/GlobalShortcutEngine.h"
#include "TAV/engine/ShortcutCandidateIndex.h"
#include "platform/sim/VirtualDesktop.h"

#include "support/EngineOnDesktop.h"
#include "fixtures/MixedShortcuts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <future>
#include <new>
#include <vector>

// MARK: Allocation counting

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* pointer, size_t size);
extern "C" void __libc_free(void* pointer);

namespace {
// Set only around the engine's own work on the measuring thread.
thread_local bool countingAllocations = false;
thread_local long long allocationCount = 0;

inline void noteAllocation()
{
    if (countingAllocations)
        ++allocationCount;
}
} // namespace

// Qt's containers and strings allocate with malloc, the rest with operator new: both are counted.
extern "C" void* malloc(size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, size_t size)
{
    noteAllocation();
    return __libc_realloc(pointer, size);
}
extern "C" void free(void* pointer)
{
    __libc_free(pointer);
}

void* operator new(size_t size)
{
    if (void* p = malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void operator delete(void* pointer) noexcept
{
    free(pointer);
}
void operator delete[](void* pointer) noexcept
{
    free(pointer);
}
void operator delete(void* pointer, size_t) noexcept
{
    free(pointer);
}
void operator delete[](void* pointer, size_t) noexcept
{
    free(pointer);
}

using namespace tav;
using namespace tav::platform;

namespace {

using Clock = std::chrono::steady_clock;

// MARK: Shortcut lists

constexpr qint64 matchedKeyCode = 100; // outside the keys the mixed list uses
constexpr qint64 unmatchedKeyCode = 5;

// A normal-press Command+key shortcut whose action sends no events of its own.
ShortcutBinding matchedBinding()
{
    return test::makeBinding(ShortcutTrigger::keyboard({matchedKeyCode}, ShortcutModifiers::command),
        ShortcutAction::simple(ShortcutAction::Kind::switchInputLanguage),
        QStringLiteral("The shortcut every matched press fires, with a longer name"));
}

// Plain downward scrolling rewritten into horizontal scrolling.
ShortcutBinding horizontalBinding()
{
    return test::makeBinding(ShortcutTrigger::scroll(ShortcutTrigger::ScrollDirection::down, {}),
        ShortcutAction::simple(ShortcutAction::Kind::horizontalScrollLeft),
        QStringLiteral("Scrolling down goes left, with a longer name"));
}

QList<ShortcutBinding> withExtra(int count, const ShortcutBinding& extra)
{
    QList<ShortcutBinding> list = test::mixedShortcuts(count - 1);
    list.append(extra);
    return list;
}

QList<ShortcutBinding> withoutScroll(int count)
{
    QList<ShortcutBinding> list;
    for (const ShortcutBinding& b : test::mixedShortcuts(count * 2))
        if (b.trigger.kind != ShortcutTrigger::Kind::scroll && list.size() < count)
            list.append(b);
    return list;
}

// MARK: The engine on the virtual desktop

// The desktop's taps, keeping the callback and run loop of the tap the engine installs.
class CapturingTaps final : public EventTaps {
public:
    explicit CapturingTaps(EventTaps& taps)
        : m_taps(taps)
    {
    }

    std::unique_ptr<EventTap> createSessionTap(
        TapPlacement placement, EventTypeMask mask, EventTapCallback callback) override
    {
        callbackForBench = callback;
        auto tap = m_taps.createSessionTap(placement, mask, std::move(callback));
        return tap ? std::make_unique<Tap>(std::move(tap), *this) : nullptr;
    }

    EventTapCallback callbackForBench;
    std::shared_ptr<Queue> eventThread;

private:
    class Tap final : public EventTap {
    public:
        Tap(std::unique_ptr<EventTap> tap, CapturingTaps& owner)
            : m_tap(std::move(tap))
            , m_owner(owner)
        {
        }
        bool attach(const std::shared_ptr<Queue>& queue) override
        {
            m_owner.eventThread = queue;
            return m_tap->attach(queue);
        }
        void setEnabled(bool enabled) override { m_tap->setEnabled(enabled); }
        bool isEnabled() const override { return m_tap->isEnabled(); }
        void invalidate() override { m_tap->invalidate(); }

    private:
        std::unique_ptr<EventTap> m_tap;
        CapturingTaps& m_owner;
    };

    EventTaps& m_taps;
};

// The engine on the virtual desktop, its tap callback in the bench's hands.
struct EngineOnEventThread : test::EngineOnDesktop {
    explicit EngineOnEventThread(const QList<ShortcutBinding>& bindings)
        : EngineOnDesktop(OwnServices{})
    {
        makeEngine(taps, desktop.input());
        if (!startWith(bindings) || !taps.callbackForBench || !taps.eventThread)
            std::abort();
    }

    // Runs `work` as one task on the event thread and waits for it (and for what it chains).
    void onEventThread(const std::function<void(std::promise<void>&)>& work)
    {
        std::promise<void> done;
        taps.eventThread->async([&] { work(done); });
        done.get_future().wait();
        desktop.settle(); // the reports queued for the main thread
    }

    TapDecision call(InputEvent& event) { return taps.callbackForBench(event); }

    CapturingTaps& taps = keep<CapturingTaps>(desktop.input());
};

// MARK: Figures

constexpr int batchSize = 1000;
constexpr int batches = 100;

struct Samples {
    std::vector<double> nanoseconds;
    long long allocations = 0;
    long long allocatingEvents = 0;

    Samples() { nanoseconds.reserve(batchSize * batches); }

    void add(double ns, long long allocationsOfEvent)
    {
        nanoseconds.push_back(ns);
        allocations += allocationsOfEvent;
        allocatingEvents += allocationsOfEvent > 0;
    }

    // allocs_per_event is a mean: a first use that allocates once shows as a tiny fraction
    // (micro-units); allocating_events says how many events allocated at all.
    void report(benchmark::State& state)
    {
        std::sort(nanoseconds.begin(), nanoseconds.end());
        const auto at = [&](double q) { return nanoseconds[size_t(q * double(nanoseconds.size() - 1))]; };
        state.counters["median_ns"] = at(0.5);
        state.counters["p99_ns"] = at(0.99);
        state.counters["allocs_per_event"] = double(allocations) / double(nanoseconds.size());
        state.counters["allocating_events"] = double(allocatingEvents);
        state.counters["events"] = double(nanoseconds.size());
    }
};

// Times `step` (one event or one pair) batchSize times per iteration on the event thread;
// `prepare` runs untimed before each step.
void measureOnEventThread(benchmark::State& state, EngineOnEventThread& e,
    const std::function<void()>& prepare, const std::function<void()>& step)
{
    Samples samples;
    for (auto _ : state) {
        double total = 0;
        e.onEventThread([&](std::promise<void>& done) {
            for (int i = 0; i < batchSize; ++i) {
                prepare();
                allocationCount = 0;
                countingAllocations = true;
                const auto start = Clock::now();
                step();
                const auto end = Clock::now();
                countingAllocations = false;
                const double ns = std::chrono::duration<double, std::nano>(end - start).count();
                samples.add(ns, allocationCount);
                total += ns;
            }
            done.set_value();
        });
        state.SetIterationTime(total / batchSize / 1e9);
    }
    samples.report(state);
}

InputEvent keyEvent(InputEventType type, qint64 keyCode, quint64 flags = 0)
{
    InputEvent event;
    event.type = type;
    event.keyCode = keyCode;
    event.flags = flags | EventFlag::nonCoalesced;
    return event;
}

InputEvent mouseEvent(InputEventType type)
{
    InputEvent event;
    event.type = type;
    event.flags = EventFlag::nonCoalesced;
    event.location = {400, 300};
    event.clickState = 1;
    return event;
}

// A trackpad movement downwards in the middle of a gesture.
InputEvent continuousScroll(quint64 timestamp)
{
    InputEvent event;
    event.type = InputEventType::scrollWheel;
    event.flags = EventFlag::nonCoalesced;
    event.timestamp = timestamp;
    event.scrollIsContinuous = true;
    event.scrollPhase = ScrollPhase::changed;
    event.scrollPointDeltaAxis1 = -6;
    event.scrollFixedDeltaAxis1 = -6;
    return event;
}

const QList<ShortcutBinding>& mixed2000()
{
    static const QList<ShortcutBinding> list = test::mixedShortcuts(2000);
    return list;
}

// The mixed list of `count` shortcuts, made once per count.
const QList<ShortcutBinding>& mixed(int count)
{
    static std::map<int, QList<ShortcutBinding>> lists;
    auto it = lists.find(count);
    if (it == lists.end())
        it = lists.emplace(count, count == 2000 ? mixed2000() : test::mixedShortcuts(count)).first;
    return it->second;
}

void setCommon(benchmark::State& state, int shortcuts)
{
    state.counters["shortcuts"] = shortcuts;
}

// MARK: Unmatched input

// state.range(0): how many shortcuts the list has, for how flat the cost stays as it grows.
void BM_Engine_UnmatchedKeyDownUp(benchmark::State& state)
{
    const int count = int(state.range(0));
    EngineOnEventThread e(mixed(count));
    InputEvent down, up;
    measureOnEventThread(
        state, e,
        [&] {
            down = keyEvent(InputEventType::keyDown, unmatchedKeyCode);
            up = keyEvent(InputEventType::keyUp, unmatchedKeyCode);
        },
        [&] {
            benchmark::DoNotOptimize(e.call(down));
            benchmark::DoNotOptimize(e.call(up));
        });
    setCommon(state, count);
}

void BM_Engine_Autorepeat(benchmark::State& state)
{
    EngineOnEventThread e(mixed2000());
    e.onEventThread([&](std::promise<void>& done) {
        InputEvent down = keyEvent(InputEventType::keyDown, unmatchedKeyCode);
        e.call(down);
        done.set_value();
    });
    InputEvent repeat;
    measureOnEventThread(
        state, e,
        [&] {
            repeat = keyEvent(InputEventType::keyDown, unmatchedKeyCode);
            repeat.isAutorepeat = true;
        },
        [&] { benchmark::DoNotOptimize(e.call(repeat)); });
    setCommon(state, 2000);
}

// Shift alone has no shortcut in the mixed list (Arg 0); Command alone has one, so each release
// queues its execution (Arg 1).
void BM_Engine_FlagsChanged(benchmark::State& state)
{
    const bool bound = state.range(0) != 0;
    EngineOnEventThread e(mixed2000());
    InputEvent event;
    bool pressed = false;
    measureOnEventThread(
        state, e,
        [&] {
            pressed = !pressed;
            event = bound ? keyEvent(InputEventType::flagsChanged, KeyCodes::command,
                        pressed ? EventFlag::command | EventFlag::leftCommandKey : 0)
                          : keyEvent(InputEventType::flagsChanged, KeyCodes::shift,
                              pressed ? EventFlag::shift | EventFlag::leftShiftKey : 0);
        },
        [&] { benchmark::DoNotOptimize(e.call(event)); });
    setCommon(state, 2000);
}

void BM_Engine_LeftClick(benchmark::State& state)
{
    EngineOnEventThread e(mixed2000());
    InputEvent down, up;
    measureOnEventThread(
        state, e,
        [&] {
            down = mouseEvent(InputEventType::leftMouseDown);
            up = mouseEvent(InputEventType::leftMouseUp);
        },
        [&] {
            benchmark::DoNotOptimize(e.call(down));
            benchmark::DoNotOptimize(e.call(up));
        });
    setCommon(state, 2000);
}

void BM_Engine_Drag(benchmark::State& state)
{
    const int count = int(state.range(0));
    EngineOnEventThread e(mixed(count));
    e.onEventThread([&](std::promise<void>& done) {
        InputEvent down = mouseEvent(InputEventType::leftMouseDown);
        e.call(down);
        done.set_value();
    });
    InputEvent drag;
    double x = 0;
    measureOnEventThread(
        state, e,
        [&] {
            drag = mouseEvent(InputEventType::leftMouseDragged);
            drag.location = {x += 1, 300};
        },
        [&] { benchmark::DoNotOptimize(e.call(drag)); });
    setCommon(state, count);
}

// Continuous scrolling that no shortcut takes: the list has scroll shortcuts (range 0 is 1) or none
// (0), of range 1 shortcuts in all.
void BM_Engine_ContinuousScroll(benchmark::State& state)
{
    const bool withScrollShortcuts = state.range(0) != 0;
    const int count = int(state.range(1));
    EngineOnEventThread e(withScrollShortcuts ? mixed(count) : withoutScroll(count));
    InputEvent event;
    quint64 timestamp = quint64(e.desktop.now() * 1e9);
    measureOnEventThread(
        state, e, [&] { event = continuousScroll(timestamp += 16'000'000); },
        [&] { benchmark::DoNotOptimize(e.call(event)); });
    setCommon(state, count);
}

// Continuous scrolling rewritten in place into horizontal scrolling, mid-gesture.
void BM_Engine_HorizontalRewrite(benchmark::State& state)
{
    EngineOnEventThread e(withExtra(2000, horizontalBinding()));
    InputEvent event;
    quint64 timestamp = quint64(e.desktop.now() * 1e9);
    measureOnEventThread(
        state, e, [&] { event = continuousScroll(timestamp += 16'000'000); },
        [&] { benchmark::DoNotOptimize(e.call(event)); });
    if (event.scrollPointDeltaAxis2 == 0)
        state.SkipWithError("the scroll event was not rewritten");
    setCommon(state, 2000);
}

// MARK: The matched key press

enum class ChainMode {
    // The key down callback alone: the lookup, the match and queueing its execution.
    callback,
    // The key down up to the end of the execution the engine queues behind the callback: the end is
    // taken in a task queued right after the callback, so it runs once the engine's execution task
    // has run. Includes one task hop of the event thread's run loop (hop).
    throughExecution,
    // That hop alone, without calling the engine.
    hop,
};

// One press per link of a chain of event-thread tasks, so the queued execution runs between
// presses; the release of the swallowed press is sent untimed before the next press.
void runChain(benchmark::State& state, EngineOnEventThread& e, ChainMode mode)
{
    Samples samples;
    Clock::time_point start;
    InputEvent down, up;
    double total = 0;
    const auto record = [&](Clock::time_point end) {
        countingAllocations = false;
        samples.add(std::chrono::duration<double, std::nano>(end - start).count(), allocationCount);
        total += samples.nanoseconds.back();
    };
    std::function<void(std::promise<void>&, int)> step = [&](std::promise<void>& done, int remaining) {
        if (remaining == 0) {
            done.set_value();
            return;
        }
        down = keyEvent(InputEventType::keyDown, matchedKeyCode, EventFlag::command);
        allocationCount = 0;
        countingAllocations = true;
        start = Clock::now();
        if (mode != ChainMode::hop && e.call(down) != TapDecision::swallow)
            std::abort();
        if (mode == ChainMode::callback)
            record(Clock::now());
        countingAllocations = false;
        e.taps.eventThread->async([&, remaining] {
            if (mode != ChainMode::callback)
                record(Clock::now());
            if (mode != ChainMode::hop) {
                up = keyEvent(InputEventType::keyUp, matchedKeyCode, EventFlag::command);
                e.call(up);
            }
            step(done, remaining - 1);
        });
        // The hand-over above is the bench's own; the engine's execution task that runs before the
        // next link is counted.
        countingAllocations = mode != ChainMode::callback;
    };
    for (auto _ : state) {
        total = 0;
        e.onEventThread([&](std::promise<void>& done) { step(done, batchSize); });
        state.SetIterationTime(total / batchSize / 1e9);
    }
    countingAllocations = false;
    samples.report(state);
}

void BM_Engine_MatchedKeyDown(benchmark::State& state)
{
    const int count = int(state.range(0));
    EngineOnEventThread e(withExtra(count, matchedBinding()));
    runChain(state, e, ChainMode::callback);
    setCommon(state, count);
}

void BM_Engine_MatchedKeyDownThroughExecution(benchmark::State& state)
{
    const int count = int(state.range(0));
    EngineOnEventThread e(withExtra(count, matchedBinding()));
    runChain(state, e, ChainMode::throughExecution);
    setCommon(state, count);
}

// The cost of the hop alone, to take off the figure above.
void BM_Engine_TaskHop(benchmark::State& state)
{
    EngineOnEventThread e(mixed2000());
    runChain(state, e, ChainMode::hop);
}

// MARK: The shortcut list

// updateBindings from the main thread, alternating two lists of 2000 that differ in one name (an
// unchanged list is not applied again). Allocations are those of the calling thread, where the
// index is built.
void BM_Engine_UpdateBindings(benchmark::State& state)
{
    QList<ShortcutBinding> lists[2] = {mixed2000(), mixed2000()};
    lists[1][0].name = QStringLiteral("Another name for the first shortcut");
    EngineOnEventThread e(lists[1]);
    Samples samples;
    int turn = 0;
    for (auto _ : state) {
        allocationCount = 0;
        countingAllocations = true;
        const auto start = Clock::now();
        e.engine->updateBindings(lists[turn]);
        const auto end = Clock::now();
        countingAllocations = false;
        const double seconds = std::chrono::duration<double>(end - start).count();
        samples.add(seconds * 1e9, allocationCount);
        state.SetIterationTime(seconds);
        turn = 1 - turn;
    }
    samples.report(state);
    state.counters["median_ms"] = state.counters["median_ns"].value / 1e6;
    state.counters["p99_ms"] = state.counters["p99_ns"].value / 1e6;
    setCommon(state, 2000);
}

// MARK: Index and scan side by side

// The engine's index lookup and the plain scan over the same 2000 shortcuts, for a matching input
// (Arg 1) and one no shortcut has (Arg 0); scan_over_index is the ratio of their medians.
void BM_IndexVersusScan(benchmark::State& state)
{
    const bool matching = state.range(0) != 0;
    const auto& list = mixed2000();
    const ShortcutCandidateIndex index(list);
    const ShortcutTrigger input = matching ? list[list.size() / 2].trigger
                                           : ShortcutTrigger::keyboard({120}, ShortcutModifiers::function);
    const std::optional<QString> frontmost = QStringLiteral("com.example.app3");
    Samples indexSamples;
    Samples scanSamples;
    for (auto _ : state) {
        double total = 0;
        for (int i = 0; i < batchSize; ++i) {
            allocationCount = 0;
            countingAllocations = true;
            auto start = Clock::now();
            auto fromIndex = index.runtimeCandidates(input, frontmost);
            auto end = Clock::now();
            countingAllocations = false;
            benchmark::DoNotOptimize(fromIndex);
            const double ns = std::chrono::duration<double, std::nano>(end - start).count();
            indexSamples.add(ns, allocationCount);
            total += ns;

            allocationCount = 0;
            countingAllocations = true;
            start = Clock::now();
            auto fromScan = ShortcutBinding::runtimeCandidates(list, input, frontmost);
            end = Clock::now();
            countingAllocations = false;
            benchmark::DoNotOptimize(fromScan);
            scanSamples.add(std::chrono::duration<double, std::nano>(end - start).count(), allocationCount);
            if (fromIndex.size() != fromScan.size())
                std::abort();
        }
        state.SetIterationTime(total / batchSize / 1e9);
    }
    benchmark::State& s = state;
    scanSamples.report(s);
    const double scanMedian = s.counters["median_ns"];
    const double scanP99 = s.counters["p99_ns"];
    const double scanAllocations = s.counters["allocs_per_event"];
    indexSamples.report(s);
    s.counters["scan_median_ns"] = scanMedian;
    s.counters["scan_p99_ns"] = scanP99;
    s.counters["scan_allocs"] = scanAllocations;
    s.counters["scan_over_index"] = scanMedian / s.counters["median_ns"].value;
    setCommon(state, int(list.size()));
}

} // namespace

#define ENGINE_BENCH(name) BENCHMARK(name)->UseManualTime()->Iterations(batches)->Unit(benchmark::kNanosecond)

ENGINE_BENCH(BM_Engine_UnmatchedKeyDownUp)->ArgName("shortcuts")->Arg(20)->Arg(2000)->Arg(20000);
ENGINE_BENCH(BM_Engine_Autorepeat);
ENGINE_BENCH(BM_Engine_FlagsChanged)->ArgName("bound")->Arg(0)->Arg(1);
ENGINE_BENCH(BM_Engine_LeftClick);
ENGINE_BENCH(BM_Engine_Drag)->ArgName("shortcuts")->Arg(20)->Arg(2000)->Arg(20000);
ENGINE_BENCH(BM_Engine_ContinuousScroll)
    ->ArgNames({"scroll_shortcuts", "shortcuts"})
    ->Args({0, 2000})
    ->Args({1, 20})
    ->Args({1, 2000})
    ->Args({1, 20000});
ENGINE_BENCH(BM_Engine_HorizontalRewrite);
BENCHMARK(BM_Engine_MatchedKeyDown)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kNanosecond)
    ->ArgName("shortcuts")
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000);
BENCHMARK(BM_Engine_MatchedKeyDownThroughExecution)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kNanosecond)
    ->ArgName("shortcuts")
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000);
BENCHMARK(BM_Engine_TaskHop)->UseManualTime()->Iterations(10)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Engine_UpdateBindings)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
ENGINE_BENCH(BM_IndexVersusScan)->ArgName("matching")->Arg(0)->Arg(1);

BENCHMARK_MAIN();
