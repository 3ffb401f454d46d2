// One change of the shortcut editor's state with 2000 stored shortcuts: the evaluation the
// sheet refreshes from, validation and the conflict test included. The sheet's widgets are not
// part of it. Also the once-per-publish index of the stored keys, and the plain walk it replaces.

#include "TAV/windows/editor/BindingEditorState.h"
#include "fixtures/MixedShortcuts.h"

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace tav;

namespace {

const QList<ShortcutBinding>& shortcuts2000()
{
    static const QList<ShortcutBinding> list = test::mixedShortcuts(2000);
    return list;
}

const BindingEditorState::StoredShortcuts& stored2000()
{
    static const BindingEditorState::StoredShortcuts stored(shortcuts2000());
    return stored;
}

/// Editing the stored shortcut with the widest scope: the most keys to look up, and no message
/// before the conflict test, so every evaluation runs it.
BindingEditorState editedWidestShortcut()
{
    const auto& list = shortcuts2000();
    const auto widest = std::max_element(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a.applicationScope.applications.size() < b.applicationScope.applications.size();
    });
    return BindingEditorState(*widest);
}

void BM_EditorState_NameKeystroke(benchmark::State& state)
{
    const auto& stored = stored2000();
    BindingEditorState editor = editedWidestShortcut();
    if (editor.validationMessage(stored))
        state.SkipWithError("the edited shortcut is not valid");
    bool typed = false;
    for (auto _ : state) {
        // Type a letter, then delete it, so the name keeps its length.
        if (typed)
            editor.name.chop(1);
        else
            editor.name.append(QLatin1Char('x'));
        typed = !typed;
        BindingEditorState::Evaluation evaluation = editor.evaluate(stored);
        benchmark::DoNotOptimize(evaluation);
    }
    state.counters["stored"] = double(stored.bindings().size());
    state.counters["keys"] = double(editor.selectedApplications.size());
}
BENCHMARK(BM_EditorState_NameKeystroke)->Unit(benchmark::kMicrosecond);

void BM_EditorState_RecordedTrigger(benchmark::State& state)
{
    const auto& stored = stored2000();
    BindingEditorState editor = editedWidestShortcut();
    // Two triggers no stored shortcut uses, so the whole check runs and finds nothing.
    const ShortcutTrigger triggers[] = {
        ShortcutTrigger::keyboard({100}, ShortcutModifiers::control | ShortcutModifiers::shift),
        ShortcutTrigger::keyboard({101}, ShortcutModifiers::control | ShortcutModifiers::shift),
    };
    editor.action = ShortcutAction::keyboard(11, ShortcutModifiers::command);
    editor.setTrigger(triggers[1]);
    if (editor.validationMessage(stored))
        state.SkipWithError("the edited shortcut is not valid");
    int next = 0;
    for (auto _ : state) {
        editor.setTrigger(triggers[next]);
        next = 1 - next;
        BindingEditorState::Evaluation evaluation = editor.evaluate(stored);
        benchmark::DoNotOptimize(evaluation);
    }
    state.counters["stored"] = double(stored.bindings().size());
    state.counters["keys"] = double(editor.selectedApplications.size());
}
BENCHMARK(BM_EditorState_RecordedTrigger)->Unit(benchmark::kMicrosecond);

/// Once per publish of the controller's list.
void BM_EditorState_IndexStoredShortcuts(benchmark::State& state)
{
    const auto& list = shortcuts2000();
    for (auto _ : state) {
        BindingEditorState::StoredShortcuts stored(list);
        benchmark::DoNotOptimize(stored);
    }
    state.counters["stored"] = double(list.size());
}
BENCHMARK(BM_EditorState_IndexStoredShortcuts)->Unit(benchmark::kMicrosecond);

/// The baseline: building every stored shortcut's keys on each evaluation.
void BM_EditorState_PlainWalkOfStoredKeys(benchmark::State& state)
{
    const auto& list = shortcuts2000();
    const BindingEditorState editor = editedWidestShortcut();
    const QList<ShortcutConflictKey> keys = ShortcutConflictKey::keys(*editor.trigger,
        editor.triggerInterpretation, editor.activationMode, editor.holdDuration, *editor.resolvedApplicationScope());
    for (auto _ : state) {
        std::optional<qsizetype> found;
        for (qsizetype p = 0; p < list.size() && !found; ++p) {
            if (list[p].id == editor.bindingID || !list[p].isEnabled)
                continue;
            const QList<ShortcutConflictKey> theirs = ShortcutConflictKey::keys(list[p]);
            if (std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return theirs.contains(k); }))
                found = p;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["stored"] = double(list.size());
}
BENCHMARK(BM_EditorState_PlainWalkOfStoredKeys)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
