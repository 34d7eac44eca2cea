// How a test ended, decided from how its body ended and how long it took.
#pragma once

#include <optional>

#include "records/duration.hpp"
#include "records/panic_payload.hpp"
#include "records/test_descriptor.hpp"
#include "records/test_outcome.hpp"
#include "records/time_limits.hpp"

namespace tavu::test {

// The outcome of an executed test from how its body ended and how long it took. `thrown` is the
// exception behind `payload` when one escaped the body that was not a panic.
TestOutcome decide_outcome(const TestDescriptor& descriptor, const PanicPayload* payload,
                           const std::optional<TimeReporting>& time_reporting, const std::optional<ExecTime>& exec_time,
                           const ThrownException* thrown = nullptr);

}  // namespace tavu::test
