#pragma once
// Shows every display text in one desktop's words for the scope of a test,
// and gives the previous desktop back however the test ends.

#include "TAV/model/ShortcutDisplayText.h"

namespace tav::test {

class ScopedDisplayVocabulary {
public:
    explicit ScopedDisplayVocabulary(const platform::DesktopVocabulary& words)
        : m_previous(displayVocabulary())
    {
        setDisplayVocabulary(words);
    }
    ~ScopedDisplayVocabulary() { setDisplayVocabulary(m_previous); }
    ScopedDisplayVocabulary(const ScopedDisplayVocabulary&) = delete;
    ScopedDisplayVocabulary& operator=(const ScopedDisplayVocabulary&) = delete;

private:
    const platform::DesktopVocabulary& m_previous;
};

} // namespace tav::test
