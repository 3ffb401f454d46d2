// The plain candidate scan over a large shortcut list: the baseline for the
// engine's trigger index.

#include "TAV/model/ShortcutBinding.h"
#include "fixtures/MixedShortcuts.h"

#include <benchmark/benchmark.h>

using namespace tav;

namespace {

const QList<ShortcutBinding>& shortcuts2000()
{
    // Built on the first call and kept for the process, so both benchmarks scan the same list;
    // each calls this before its loop, which keeps the building out of the timing.
    static const QList<ShortcutBinding> list = test::mixedShortcuts(2000);
    return list;
}

void BM_RuntimeCandidates_Matching(benchmark::State& state)
{
    const auto& list = shortcuts2000();
    // Borrowed from the middle entry (index 1000 of 2000), so at least one shortcut has this
    // trigger; the list must not be empty.
    const ShortcutTrigger input = list[list.size() / 2].trigger;
    const std::optional<QString> frontmost = QStringLiteral("com.example.app3");
    for (auto _ : state) {
        auto result = ShortcutBinding::runtimeCandidates(list, input, frontmost);
        benchmark::DoNotOptimize(result);
    }
    state.counters["shortcuts"] = double(list.size());
}
BENCHMARK(BM_RuntimeCandidates_Matching)->Unit(benchmark::kNanosecond);

void BM_RuntimeCandidates_NotMatching(benchmark::State& state)
{
    const auto& list = shortcuts2000();
    // The figure stands for a miss only while the fixture holds no shortcut with this trigger.
    const ShortcutTrigger input = ShortcutTrigger::keyboard({120}, ShortcutModifiers::function);
    // Same application as in the matching case, so the two differ only in the trigger.
    const std::optional<QString> frontmost = QStringLiteral("com.example.app3");
    for (auto _ : state) {
        auto result = ShortcutBinding::runtimeCandidates(list, input, frontmost);
        benchmark::DoNotOptimize(result);
    }
    state.counters["shortcuts"] = double(list.size());
}
BENCHMARK(BM_RuntimeCandidates_NotMatching)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
