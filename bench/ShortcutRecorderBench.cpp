// The recorder's tap callback per event while it records, on the virtual desktop
// with a host that only records: a key down under Command, a flags change, and a
// line of wheel scrolling. Each event starts from a fresh capture state, so
// every one is the first of its capture (the dearest case).

#include "support/RecorderOnDesktop.h"

#include "platform/InputEvent.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace tav;
namespace EventFlag = platform::EventFlag;
using platform::InputEvent;
using platform::InputEventType;

namespace {

InputEvent keyDownUnderCommand()
{
    InputEvent event;
    event.type = InputEventType::keyDown;
    event.keyCode = 40; // K
    event.flags = EventFlag::command | EventFlag::leftCommandKey;
    event.location = QPointF(900, 700); // outside the recorder's window
    return event;
}

InputEvent commandPressed()
{
    InputEvent event;
    event.type = InputEventType::flagsChanged;
    event.keyCode = platform::KeyCodes::command;
    event.flags = EventFlag::command | EventFlag::leftCommandKey;
    return event;
}

InputEvent wheelLineUp()
{
    InputEvent event;
    event.type = InputEventType::scrollWheel;
    event.scrollLineDeltaAxis1 = 1;
    event.scrollFixedDeltaAxis1 = 1;
    event.scrollPointDeltaAxis1 = 10;
    event.flags = EventFlag::option;
    return event;
}

void measure(benchmark::State& state, const InputEvent& prototype)
{
    test::RecorderOnDesktop r(ShortcutRecorder::Mode::trigger);
    r.click();
    if (!r.isRecording()) {
        state.SkipWithError("the recorder did not start recording");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        r.recorder.resetCaptureState();
        InputEvent event = prototype;
        state.ResumeTiming();
        benchmark::DoNotOptimize(r.recorder.handleTapEvent(event));
    }
}

void BM_Recorder_KeyDown(benchmark::State& state)
{
    measure(state, keyDownUnderCommand());
}
void BM_Recorder_FlagsChanged(benchmark::State& state)
{
    measure(state, commandPressed());
}
void BM_Recorder_Scroll(benchmark::State& state)
{
    measure(state, wheelLineUp());
}

} // namespace

BENCHMARK(BM_Recorder_KeyDown);
BENCHMARK(BM_Recorder_FlagsChanged);
BENCHMARK(BM_Recorder_Scroll);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
