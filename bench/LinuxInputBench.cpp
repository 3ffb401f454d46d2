// What the Linux input backend adds per event that matches nothing: the
// reader's wake-up and read, the translation, the hop to the tap's run loop
// and back, and the write to TAV's device. The devices are in-memory stand-ins
// behind the backend's seam (eventfd descriptors the reader polls, an output
// that notes when each frame arrives); the tap passes everything at once, so
// the engine's own cost is not in the figures. Each event is timed on its
// own, from being typed to being written; median and p99 in nanoseconds.
//
// BM_LinuxInput_KeyThroughTap: a key press or release with a tap on a run loop
// of its own (the engine's event thread). BM_LinuxInput_KeyWithoutTap: the
// same key on the grabbed keyboard when the enabled tap takes no key events,
// which leaves the reader's own part alone.
//
// BM_LinuxInput_Paired: what the backend adds to a raw read of the same kind of
// device, in one process, the two alternating event by event so both meet the
// same machine state. The raw side is a thread that polls its device, reads the
// event and writes it; the backend side is a pass-through tap either on the
// reader's own run loop (called on the reader, the way the engine runs) or on a
// run loop of another thread (the hand-off). Back to back, and with 2 ms before
// each event (a typist's pace, when every thread has gone to sleep). added_ns
// is the median of the per-pair differences.

#include "platform/SystemScheduler.h"
#include "platform/linux/LinuxInput.h"

#include <benchmark/benchmark.h>

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

using namespace tav::platform;
using namespace tav::platform::linuxinput;

namespace {

quint64 now()
{
    return quint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                       .count());
}

struct Shared {
    std::mutex mutex;
    std::deque<RawInputEvent> pending;
    int descriptor = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::atomic<bool> grabbed = false;
    std::atomic<quint64> frames = 0;
    ~Shared() { ::close(descriptor); }

    void type(quint16 code, qint32 value)
    {
        const quint64 at = now();
        {
            std::lock_guard lock(mutex);
            pending.push_back({at, EV_KEY, code, value});
            pending.push_back({at, EV_SYN, SYN_REPORT, 0});
        }
        const quint64 one = 1;
        [[maybe_unused]] const auto written = ::write(descriptor, &one, sizeof one);
    }
};

class Keyboard final : public InputDevice {
public:
    explicit Keyboard(Shared& shared)
        : m_shared(shared)
    {
    }
    QString name() const override { return QStringLiteral("Bench keyboard"); }
    int pollDescriptor() const override { return m_shared.descriptor; }
    bool hasEventType(quint16 type) const override { return type == EV_KEY; }
    bool hasEventCode(quint16 type, quint16 code) const override { return type == EV_KEY && code < BTN_MISC; }
    DeviceReadStatus read(RawInputEvent& event) override
    {
        std::lock_guard lock(m_shared.mutex);
        if (m_shared.pending.empty()) {
            quint64 count = 0;
            [[maybe_unused]] const auto drained = ::read(m_shared.descriptor, &count, sizeof count);
            return DeviceReadStatus::empty;
        }
        event = m_shared.pending.front();
        m_shared.pending.pop_front();
        return DeviceReadStatus::event;
    }
    bool setGrabbed(bool grabbed) override
    {
        m_shared.grabbed = grabbed;
        return true;
    }
    bool anyKeyDown() const override { return false; }
    bool isLedOn(quint16) const override { return false; }

private:
    Shared& m_shared;
};

class Output final : public OutputDevice {
public:
    explicit Output(Shared& shared)
        : m_shared(shared)
    {
    }
    QString node() const override { return {}; }
    bool write(const std::vector<RawInputEvent>&) override
    {
        m_shared.frames.fetch_add(1, std::memory_order_release);
        return true;
    }

private:
    Shared& m_shared;
};

class System final : public InputDeviceSystem {
public:
    explicit System(Shared& shared)
        : m_shared(shared)
    {
    }
    QStringList eventDeviceNodes() override { return {QStringLiteral("/dev/input/event1")}; }
    std::unique_ptr<DeviceMonitor> makeMonitor() override { return nullptr; }
    std::unique_ptr<InputDevice> open(const QString&, QString&) override { return std::make_unique<Keyboard>(m_shared); }
    bool canCreateOutput() override { return true; }
    std::unique_ptr<OutputDevice> createOutput(const QString&, QString&) override
    {
        return std::make_unique<Output>(m_shared);
    }

private:
    Shared& m_shared;
};

void run(benchmark::State& state, bool withHop)
{
    SystemScheduler scheduler;
    Shared shared;
    LinuxInput input(scheduler, std::make_unique<System>(shared));
    const auto loop = scheduler.makeRunLoop();
    std::thread eventThread([&] { loop->run(); });
    // Without the hop the tap takes scrolling only: the keyboard is grabbed, but no key waits for it.
    const EventTypeMask mask = withHop ? ~EventTypeMask(0) : eventTypeBit(InputEventType::scrollWheel);
    auto tap = input.createSessionTap(TapPlacement::head, mask, [](InputEvent&) { return TapDecision::pass; });
    tap->attach(loop);
    tap->setEnabled(true);
    while (!shared.grabbed)
        std::this_thread::yield();

    std::vector<double> nanoseconds;
    qint32 value = 1;
    for (auto _ : state) {
        const quint64 before = shared.frames.load(std::memory_order_acquire);
        const auto start = std::chrono::steady_clock::now();
        shared.type(KEY_J, value);
        while (shared.frames.load(std::memory_order_acquire) == before) {
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
        state.SetIterationTime(ns / 1e9);
        nanoseconds.push_back(ns);
        value = 1 - value;
    }
    std::sort(nanoseconds.begin(), nanoseconds.end());
    const auto at = [&](double q) {
        return nanoseconds.empty() ? 0.0 : nanoseconds[std::size_t(q * double(nanoseconds.size() - 1))];
    };
    state.counters["median_ns"] = at(0.5);
    state.counters["p99_ns"] = at(0.99);
    state.counters["events"] = double(nanoseconds.size());

    tap.reset();
    input.stop();
    loop->stop();
    eventThread.join();
}

// A device read with nothing in between: poll, read, write.
class RawReader {
public:
    explicit RawReader(Shared& shared)
        : m_shared(shared)
        , m_thread([this] { run(); })
    {
    }
    ~RawReader()
    {
        m_ends = true;
        const quint64 one = 1;
        [[maybe_unused]] const auto written = ::write(m_shared.descriptor, &one, sizeof one);
        m_thread.join();
    }

private:
    void run()
    {
        Keyboard device(m_shared);
        Output output(m_shared);
        std::vector<RawInputEvent> frame;
        while (!m_ends) {
            pollfd descriptor{m_shared.descriptor, POLLIN, 0};
            if (::poll(&descriptor, 1, -1) < 0)
                continue;
            RawInputEvent event;
            while (device.read(event) == DeviceReadStatus::event) {
                frame.push_back(event);
                if (event.type == EV_SYN) {
                    output.write(frame);
                    frame.clear();
                }
            }
        }
    }

    Shared& m_shared;
    std::atomic<bool> m_ends = false;
    std::thread m_thread;
};

double timeOneKey(Shared& shared, qint32 value)
{
    const quint64 before = shared.frames.load(std::memory_order_acquire);
    const auto start = std::chrono::steady_clock::now();
    shared.type(KEY_J, value);
    while (shared.frames.load(std::memory_order_acquire) == before) {
    }
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                      .count());
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// state.range(0): microseconds before each event; state.range(1): 1 for the tap on the reader's own
// loop, 0 for a run loop on another thread.
void BM_LinuxInput_Paired(benchmark::State& state)
{
    const auto gap = std::chrono::microseconds(state.range(0));
    const bool onReader = state.range(1) == 1;
    SystemScheduler scheduler;
    Shared raw;
    RawReader rawReader(raw);
    Shared shared;
    LinuxInput input(scheduler, std::make_unique<System>(shared));
    const auto loop = onReader ? input.makeReaderRunLoop() : scheduler.makeRunLoop();
    std::thread eventThread([&] { loop->run(); });
    auto tap = input.createSessionTap(
        TapPlacement::head, ~EventTypeMask(0), [](InputEvent&) { return TapDecision::pass; });
    tap->attach(loop);
    tap->setEnabled(true);
    while (!shared.grabbed)
        std::this_thread::yield();

    std::vector<double> rawTimes;
    std::vector<double> backendTimes;
    std::vector<double> added;
    qint32 value = 1;
    for (auto _ : state) {
        if (gap.count() > 0)
            std::this_thread::sleep_for(gap);
        const double rawNs = timeOneKey(raw, value);
        if (gap.count() > 0)
            std::this_thread::sleep_for(gap);
        const double backendNs = timeOneKey(shared, value);
        state.SetIterationTime(backendNs / 1e9);
        rawTimes.push_back(rawNs);
        backendTimes.push_back(backendNs);
        added.push_back(backendNs - rawNs);
        value = 1 - value;
    }
    state.counters["raw_ns"] = median(rawTimes);
    state.counters["backend_ns"] = median(backendTimes);
    state.counters["added_ns"] = median(added);

    tap.reset();
    input.stop();
    loop->stop();
    eventThread.join();
}

void BM_LinuxInput_KeyThroughTap(benchmark::State& state)
{
    run(state, true);
}

void BM_LinuxInput_KeyWithoutTap(benchmark::State& state)
{
    run(state, false);
}

} // namespace

BENCHMARK(BM_LinuxInput_KeyThroughTap)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinuxInput_KeyWithoutTap)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_LinuxInput_Paired)
    ->ArgNames({"gap_us", "on_reader"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->UseManualTime()
    ->Iterations(20000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinuxInput_Paired)
    ->ArgNames({"gap_us", "on_reader"})
    ->Args({2000, 1})
    ->Args({2000, 0})
    ->UseManualTime()
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
