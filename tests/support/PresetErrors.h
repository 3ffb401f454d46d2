#pragma once
// The preset failure a call ends with, for table tests.

#include "TAV/model/ShortcutPreset.h"

#include <optional>

namespace tav::test {

/// The kind of PresetError the call throws, or absent when it passes.
template <typename F> std::optional<PresetError::Kind> presetFailure(F&& call)
{
    try {
        call();
    } catch (const PresetError& error) {
        return error.kind();
    }
    return std::nullopt;
}

} // namespace tav::test
