/*
 * Answers the keyboard source interface from a list and a current identifier that a test sets. The
 * three interface calls first check that they run on the scheduler's main queue and only then take
 * the mutex; the setters and selections() skip that check and take just the mutex, under which all
 * the mutable state is read and written.
 */
#include "platform/sim/VirtualInputSources.h"

#include "platform/sim/ManualScheduler.h"

namespace tav::sim {

VirtualInputSources::VirtualInputSources(ManualScheduler& scheduler)
    : m_scheduler(scheduler)
{
}

std::optional<QList<platform::KeyboardInputSource>> VirtualInputSources::enabledKeyboardSources() const
{
    requireMainThread("enabledKeyboardSources");
    std::lock_guard lock(m_mutex);
    if (m_listFails)
        return std::nullopt;
    return m_sources;
}

std::optional<QString> VirtualInputSources::currentKeyboardSourceIdentifier() const
{
    requireMainThread("currentKeyboardSourceIdentifier");
    std::lock_guard lock(m_mutex);
    return m_current;
}

bool VirtualInputSources::selectKeyboardSource(const QString& identifier)
{
    requireMainThread("selectKeyboardSource");
    std::lock_guard lock(m_mutex);
    // Recorded before the checks, so selections() also lists attempts that failed. A failed
    // attempt leaves m_current as it was.
    m_selections.append(identifier);
    if (m_selectFails || !m_sources.contains(platform::KeyboardInputSource{identifier}))
        return false;
    m_current = identifier;
    return true;
}

void VirtualInputSources::setSources(
    const QList<platform::KeyboardInputSource>& sources, const std::optional<QString>& current)
{
    std::lock_guard lock(m_mutex);
    m_sources = sources;
    // Stored without a check against the list; nullopt means no source is current.
    m_current = current;
}

void VirtualInputSources::setListFails(bool fails)
{
    std::lock_guard lock(m_mutex);
    m_listFails = fails;
}

void VirtualInputSources::setSelectFails(bool fails)
{
    std::lock_guard lock(m_mutex);
    m_selectFails = fails;
}

QStringList VirtualInputSources::selections() const
{
    std::lock_guard lock(m_mutex);
    return m_selections;
}

void VirtualInputSources::requireMainThread(const char* operation) const
{
    if (!m_scheduler.mainQueue()->isCurrent())
        qFatal("InputSources::%s was called off the main thread.", operation);
}

} // namespace tav::sim
