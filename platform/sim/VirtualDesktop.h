#pragma once
// The virtual desktop: one in-memory implementation of every platform
// service, for the tests of the engine, the controller and the recorder.
//
// It starts as a plain logged-in desktop: Finder running and frontmost, both
// input permissions granted, one audio output (device 1, main volume 0.5),
// two keyboard input sources ("com.apple.keylayout.US", current, and
// "com.apple.keylayout.German"). Declare it before anything that uses it, so
// it is destroyed last.

#include "platform/Platform.h"
#include "platform/RecorderPlatform.h"
#include "platform/sim/InputScript.h"
#include "platform/sim/ManualScheduler.h"
#include "platform/sim/VirtualAudioOutput.h"
#include "platform/sim/VirtualInput.h"
#include "platform/sim/VirtualInputSources.h"
#include "platform/sim/VirtualWorkspace.h"

namespace tav::sim {

class VirtualDesktop {
public:
    static constexpr const char* finderBundleIdentifier = platform::fileManagerBundleIdentifier;
    static constexpr const char* finderLocation = "/System/Library/CoreServices/Finder.app";
    static constexpr platform::AudioDeviceId defaultAudioDevice = 1;

    VirtualDesktop();
    ~VirtualDesktop();
    VirtualDesktop(const VirtualDesktop&) = delete;
    VirtualDesktop& operator=(const VirtualDesktop&) = delete;

    platform::Platform platform();
    /// The recorder's services over this desktop; its beeps are counted.
    platform::RecorderPlatform recorderPlatform();
    int beepCount() const { return m_beepCount; }

    ManualScheduler& scheduler() { return m_scheduler; }
    VirtualWorkspace& workspace() { return m_workspace; }
    VirtualInput& input() { return m_input; }
    VirtualInputSources& inputSources() { return m_inputSources; }
    VirtualAudioOutput& audio() { return m_audio; }
    qint32 finder() const { return m_finder; }

    void settle() { m_scheduler.settle(); }
    void advance(double seconds) { m_scheduler.advance(seconds); }
    double now() const { return m_scheduler.now(); }

    /// Plays an input script (InputScript), settling after every step; a swipe step lasts until its
    /// last event. Throws std::invalid_argument for a script it cannot read, before playing any of it.
    void play(const QString& script);
    /// What the process received, in the output notation.
    QString delivered(qint32 processIdentifier) const;

private:
    ManualScheduler m_scheduler;
    VirtualWorkspace m_workspace;
    VirtualInput m_input;
    VirtualInputSources m_inputSources;
    VirtualAudioOutput m_audio;
    qint32 m_finder = 0;
    int m_beepCount = 0;
};

} // namespace tav::sim
