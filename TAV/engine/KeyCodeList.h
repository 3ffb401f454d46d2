#pragma once
// A short list of key codes kept inline, for state the event tap updates on every key event without
// allocating. Past its capacity further codes are dropped.

#include <QtGlobal>

#include <algorithm>
#include <array>

namespace tav {

template <qsizetype Capacity> class KeyCodeList {
public:
    static constexpr qsizetype capacity = Capacity;

    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    const qint64* begin() const { return m_codes.data(); }
    const qint64* end() const { return m_codes.data() + m_count; }
    qint64 operator[](qsizetype index) const { return m_codes[size_t(index)]; }

    bool contains(qint64 code) const { return std::find(begin(), end(), code) != end(); }
    /// Appends also a code that is already there; false when full.
    bool append(qint64 code)
    {
        if (m_count == Capacity)
            return false;
        m_codes[size_t(m_count++)] = code;
        return true;
    }
    /// Appends a code that is not there yet; true when it was added.
    bool insert(qint64 code) { return !contains(code) && append(code); }
    /// Removes every occurrence; true when there was one.
    bool remove(qint64 code)
    {
        qint64* last = std::remove(m_codes.data(), m_codes.data() + m_count, code);
        const qsizetype removed = m_codes.data() + m_count - last;
        m_count -= removed;
        return removed > 0;
    }
    void clear() { m_count = 0; }
    void assign(qint64 code)
    {
        clear();
        append(code);
    }

    /// Same codes in the same order.
    bool operator==(const KeyCodeList& other) const
    {
        return std::equal(begin(), end(), other.begin(), other.end());
    }
    /// Same codes, order and repeats ignored.
    template <typename Codes> bool holdsExactly(const Codes& codes) const
    {
        return std::all_of(begin(), end(), [&](qint64 code) { return codes.contains(code); })
            && std::all_of(codes.begin(), codes.end(), [&](qint64 code) { return contains(code); });
    }

private:
    std::array<qint64, size_t(Capacity)> m_codes{};
    qsizetype m_count = 0;
};

/// The keys down as far as the tap has seen; more than any keyboard reports at once.
using HeldKeyCodes = KeyCodeList<32>;

} // namespace tav
