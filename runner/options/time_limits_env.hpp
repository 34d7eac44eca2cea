// Execution-time limits of each test kind, from the time-limit environment variables.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "records/test_descriptor.hpp"
#include "records/time_limits.hpp"

namespace tavu::test {

// "WARN,CRITICAL" in milliseconds, split at the first comma, warn not above critical. The error is
// the message that ends the process.
Result<TimeLimits, std::string> parse_time_limits(std::string_view variable, std::string_view value);

// The limits of `kind` from its variable, or the kind's default when the variable is unset or not
// text. A malformed value is an unrecoverable failure of the calling thread (a panic).
TimeLimits read_time_limits(TestKind kind);

}  // namespace tavu::test
