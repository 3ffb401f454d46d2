/*
 * Joins the scheduler, workspace, input, input sources and audio into one desktop and plays
 * scripts on it. The members are built in declaration order, with the scheduler first because the
 * others are handed it, and the input after the workspace it delivers to. Playing a script
 * alternates an input call with settling, so each step has run its course before the next begins.
 */
#include "platform/sim/VirtualDesktop.h"

namespace tav::sim {

VirtualDesktop::VirtualDesktop()
    : m_workspace(m_scheduler)
    , m_input(m_scheduler, m_workspace)
    , m_inputSources(m_scheduler)
{
    // The launch comes first because activate() needs the process identifier it returns, which
    // finder() also hands out.
    m_finder = m_workspace.launch(QString::fromLatin1(finderBundleIdentifier));
    m_workspace.setApplicationLocation(
        QString::fromLatin1(finderBundleIdentifier), QString::fromLatin1(finderLocation));
    m_workspace.activate(m_finder, false);
    VirtualAudioDevice speakers;
    speakers.volumes.insert(platform::mainVolumeElement, 0.5f);
    speakers.settable.insert(platform::mainVolumeElement);
    m_audio.setDevice(defaultAudioDevice, speakers);
    m_audio.setDefaultOutputDevice(defaultAudioDevice);
    m_inputSources.setSources(
        {{QStringLiteral("com.apple.keylayout.US")}, {QStringLiteral("com.apple.keylayout.German")}},
        QStringLiteral("com.apple.keylayout.US"));
}

VirtualDesktop::~VirtualDesktop() = default;

platform::Platform VirtualDesktop::platform()
{
    return {m_scheduler, m_input, m_input, m_input, m_workspace, m_inputSources, m_audio,
        platform::DesktopVocabulary::macOS()};
}

platform::RecorderPlatform VirtualDesktop::recorderPlatform()
{
    // The three callbacks capture this desktop by pointer, so they must not be called once it is
    // destroyed.
    return {m_scheduler, m_input, m_input,
        [this] { return m_input.modifierFlags(platform::EventSourceState::combinedSession); },
        [this] { return m_input.pointer(); }, [this] { ++m_beepCount; }};
}

void VirtualDesktop::play(const QString& script)
{
    using Kind = InputScript::Step::Kind;
    const InputScript parsed = InputScript::parse(script);
    for (const auto& step : parsed.steps()) {
        switch (step.kind) {
        case Kind::press:
            m_input.keyDown(step.code);
            break;
        case Kind::release:
            m_input.keyUp(step.code);
            break;
        case Kind::tap:
            m_input.keyDown(step.code);
            // Lets the press pass the taps while the key is still held. Without it keyUp() could
            // clear the held state before a tap callback had seen the press.
            settle();
            m_input.keyUp(step.code);
            break;
        case Kind::mousePress:
            m_input.mouseDown(step.code);
            break;
        case Kind::mouseRelease:
            m_input.mouseUp(step.code);
            break;
        case Kind::click:
            m_input.mouseDown(step.code);
            settle();
            m_input.mouseUp(step.code);
            break;
        case Kind::pointer:
            m_input.movePointer(step.point);
            break;
        case Kind::wheel:
            m_input.wheel(step.lines, step.horizontalLines);
            break;
        case Kind::swipe:
            // swipe() queues its first event at once and puts the rest on timers, returning the
            // offset of the last. Advancing by that amount fires them all: 4 steps 0.01 s apart
            // without momentum take 0.04 s.
            advance(m_input.swipe(step.swipe));
            break;
        case Kind::wait:
            advance(step.seconds);
            break;
        }
        settle();
    }
}

QString VirtualDesktop::delivered(qint32 processIdentifier) const
{
    QList<platform::InputEvent> events;
    for (const auto& delivered : m_workspace.deliveredEvents(processIdentifier))
        events.append(delivered.event);
    return describeEvents(events);
}

} // namespace tav::sim
