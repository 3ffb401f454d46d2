#pragma once
// What a card last reported as shown, so that a refresh which changes nothing
// that sizes or arranges the card does not relayout the whole page.

#include <optional>
#include <utility>

namespace tav {

template <typename Shown> class ShownContent {
public:
    /// True when `shown` differs from what was last reported, or when nothing was yet.
    bool changed(Shown shown)
    {
        if (m_shown == shown)
            return false;
        m_shown = std::move(shown);
        return true;
    }
    /// The next `changed` answers true, as after a restyle.
    void forget() { m_shown.reset(); }

private:
    std::optional<Shown> m_shown;
};

} // namespace tav
