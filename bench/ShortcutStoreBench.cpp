// Load and save of a 2000-shortcut "shortcuts.json" through the guarded file
// layer, against two baselines measured in the same run: the bare JSON parse of
// the same bytes, and the two durable writes (backup and primary) a save makes.

#include "TAV/storage/ShortcutStore.h"
#include "fixtures/MixedShortcuts.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace tav;

namespace {

const QList<ShortcutBinding>& shortcuts2000()
{
    static const QList<ShortcutBinding> list = test::mixedShortcuts(2000);
    return list;
}

const QByteArray& file2000()
{
    static const QByteArray bytes = ShortcutStore::encode(shortcuts2000());
    return bytes;
}

void setBytes(benchmark::State& state)
{
    state.counters["bytes"] = double(file2000().size());
    state.counters["shortcuts"] = double(shortcuts2000().size());
}

void BM_Baseline_ParseJSON(benchmark::State& state)
{
    const QByteArray& bytes = file2000();
    for (auto _ : state) {
        QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document);
    }
    setBytes(state);
}
BENCHMARK(BM_Baseline_ParseJSON)->Unit(benchmark::kMillisecond);

/// The two durable replacements of a save: the backup, then the primary.
void BM_Baseline_TwoAtomicWrites(benchmark::State& state)
{
    const ShortcutStore store;
    const SecurePersistenceFile& file = store.persistenceFile();
    file.ensureDirectory();
    for (auto _ : state) {
        file.atomicWrite(file2000(), file.backupURL());
        file.atomicWrite(file2000(), file.fileURL());
    }
    setBytes(state);
}
BENCHMARK(BM_Baseline_TwoAtomicWrites)->Unit(benchmark::kMillisecond);

void BM_Encode(benchmark::State& state)
{
    for (auto _ : state) {
        QByteArray bytes = ShortcutStore::encode(shortcuts2000());
        benchmark::DoNotOptimize(bytes);
    }
    setBytes(state);
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

void BM_DecodeAndRepair(benchmark::State& state)
{
    for (auto _ : state) {
        auto decoded = ShortcutStore::decodeAndRepair(file2000());
        benchmark::DoNotOptimize(decoded);
    }
    setBytes(state);
}
BENCHMARK(BM_DecodeAndRepair)->Unit(benchmark::kMillisecond);

void BM_ValidateForPersistence(benchmark::State& state)
{
    for (auto _ : state)
        ShortcutStore::validateForPersistence(shortcuts2000());
    setBytes(state);
}
BENCHMARK(BM_ValidateForPersistence)->Unit(benchmark::kMillisecond);

const QByteArray& editedFile2000()
{
    static const QByteArray bytes = [] {
        QList<ShortcutBinding> edited = shortcuts2000();
        edited.first().name += QStringLiteral(" (edited)");
        return ShortcutStore::encode(edited);
    }();
    return bytes;
}

/// The store's reader on bytes it has not seen: every element is parsed, one by one.
void BM_StoreReader_New(benchmark::State& state)
{
    for (auto _ : state) {
        const ShortcutStore store;
        auto decoded = store.codec().decode(file2000());
        benchmark::DoNotOptimize(decoded);
    }
    setBytes(state);
}
BENCHMARK(BM_StoreReader_New)->Unit(benchmark::kMillisecond);

/// The store's reader on bytes that differ in one element from the last ones it read, as when a
/// save proves what it is about to write.
void BM_StoreReader_OneChanged(benchmark::State& state)
{
    const ShortcutStore store;
    const QByteArray* files[] = {&file2000(), &editedFile2000()};
    store.codec().decode(*files[0]);
    int next = 1;
    for (auto _ : state) {
        auto decoded = store.codec().decode(*files[next]);
        benchmark::DoNotOptimize(decoded);
        next = 1 - next;
    }
    setBytes(state);
}
BENCHMARK(BM_StoreReader_OneChanged)->Unit(benchmark::kMillisecond);

/// Secure, read and decode a clean file at start-up, by a store that has read nothing yet; nothing
/// is written.
void BM_Load(benchmark::State& state)
{
    ShortcutStore().save(shortcuts2000());
    for (auto _ : state) {
        const ShortcutStore store;
        auto result = store.load();
        if (result.state != PersistenceLoadState::valid)
            state.SkipWithError("the file did not load as valid");
        benchmark::DoNotOptimize(result);
    }
    setBytes(state);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

/// An edit: validation, encoding, the round trip, the check of the current primary, the backup
/// and the primary write, each write synced. Successive saves alternate between two lists that
/// differ in one name, so every save replaces different bytes.
void BM_Save(benchmark::State& state)
{
    const ShortcutStore store;
    QList<ShortcutBinding> edited = shortcuts2000();
    edited.first().name += QStringLiteral(" (edited)");
    const QList<ShortcutBinding>* lists[] = {&shortcuts2000(), &edited};
    store.save(*lists[0]);
    int next = 1;
    for (auto _ : state) {
        store.save(*lists[next]);
        next = 1 - next;
    }
    setBytes(state);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

/// The save against its baseline in the same iterations, so that a busy machine weighs on both:
/// each iteration times one save, then the raw parse of the file and its two durable writes.
/// "ratio" is the save's time over the baseline's.
void BM_SaveAgainstBaseline(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const ShortcutStore store;
    const SecurePersistenceFile& file = store.persistenceFile();
    QList<ShortcutBinding> edited = shortcuts2000();
    edited.first().name += QStringLiteral(" (edited)");
    const QList<ShortcutBinding>* lists[] = {&shortcuts2000(), &edited};
    store.save(*lists[0]);
    const QString baselineURL = file.fileURL() + QStringLiteral(".baseline");
    int next = 1;
    Clock::duration save {};
    Clock::duration baseline {};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        store.save(*lists[next]);
        const Clock::time_point saved = Clock::now();
        QJsonDocument document = QJsonDocument::fromJson(file2000());
        benchmark::DoNotOptimize(document);
        SecurePersistenceFile::atomicWrite(file2000(), baselineURL + QStringLiteral(".backup"));
        SecurePersistenceFile::atomicWrite(file2000(), baselineURL);
        baseline += Clock::now() - saved;
        save += saved - start;
        next = 1 - next;
    }
    const auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / double(state.iterations());
    };
    state.counters["save_ms"] = ms(save);
    state.counters["baseline_ms"] = ms(baseline);
    state.counters["ratio"] = ms(save) / ms(baseline);
    setBytes(state);
}
BENCHMARK(BM_SaveAgainstBaseline)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The stores write into a throw-away data directory, never the user's.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
