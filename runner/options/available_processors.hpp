// How many processors the process may use.
#pragma once

#include <cstddef>
#include <optional>

namespace tavu::test {

// The processors in the process's affinity mask, lowered to its control group's processor quota;
// nothing when the system does not say.
std::optional<std::size_t> available_processors();

}  // namespace tavu::test
