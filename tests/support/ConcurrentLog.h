#pragma once
// A list of text entries that work on any thread may append to, for tests
// that check in which order queues and threads did things.

#include <QStringList>

#include <functional>
#include <mutex>

namespace tav::test {

class ConcurrentLog {
public:
    void add(const QString& entry)
    {
        std::lock_guard lock(m_mutex);
        m_entries.append(entry);
    }
    /// A task that adds the entry.
    std::function<void()> note(const QString& entry)
    {
        return [this, entry] { add(entry); };
    }
    QStringList entries() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_entries;
};

} // namespace tav::test
