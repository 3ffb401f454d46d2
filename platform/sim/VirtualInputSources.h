#pragma once
// The virtual desktop's keyboard input sources. Like the real ones they may
// be used on the main thread only; any other thread is a fatal error.

#include "platform/InputSources.h"

#include <mutex>

namespace tav::sim {

class ManualScheduler;

class VirtualInputSources final : public platform::InputSources {
public:
    explicit VirtualInputSources(ManualScheduler& scheduler);

    std::optional<QList<platform::KeyboardInputSource>> enabledKeyboardSources() const override;
    std::optional<QString> currentKeyboardSourceIdentifier() const override;
    /// Fails under setSelectFails(), and for an identifier that is not in the list.
    bool selectKeyboardSource(const QString& identifier) override;

    void setSources(
        const QList<platform::KeyboardInputSource>& sources, const std::optional<QString>& current);
    /// The list cannot be read.
    void setListFails(bool fails);
    void setSelectFails(bool fails);
    /// Identifiers passed to selectKeyboardSource(), oldest first.
    QStringList selections() const;

private:
    void requireMainThread(const char* operation) const;

    ManualScheduler& m_scheduler;
    mutable std::mutex m_mutex;
    QList<platform::KeyboardInputSource> m_sources;
    std::optional<QString> m_current;
    bool m_listFails = false;
    bool m_selectFails = false;
    QStringList m_selections;
};

} // namespace tav::sim
