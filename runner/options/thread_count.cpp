/*
 * Picks the number of test threads from the environment variable, panicking on a malformed value
 * or 0, and otherwise from the processor count.
 */
#include "options/thread_count.hpp"

#include <string>

#include "base/numbers.hpp"
#include "failure/panic.hpp"
#include "options/available_processors.hpp"
#include "options/environment.hpp"
#include "options/run_options.hpp"

namespace tavu::test {

std::size_t default_thread_count() {
    if (const std::optional<std::string> value = environment_text(ENV_THREADS)) {
        const auto count = parse_unsigned(*value, std::numeric_limits<std::size_t>::max());
        if (!count || *count == 0) {
            panic(std::string(ENV_THREADS) + " is `" + *value + "`, should be a positive integer.");
        }
        return static_cast<std::size_t>(*count);
    }
    // An unknown processor count gives one thread, so the result is not 0.
    return available_processors().value_or(1);
}

}  // namespace tavu::test
