// The lines of the optional log file: one per finished test or listed entry.
#pragma once

#include <string>
#include <string_view>

#include "records/test_completion.hpp"
#include "records/test_descriptor.hpp"
#include "records/test_outcome.hpp"

namespace tavu::test {

// The outcome text of a finished test's log line ("ok", "failed: {}", "ignored", ...).
std::string log_outcome_text(const TestDescriptor& descriptor, const TestOutcome& outcome);

// "{outcome text} {name}", then " <{time}>" when timed, then a line feed.
std::string log_line(const TestCompletion& completion);

// "{kind} {name}\n" for a listed entry; `kind` is "test" or "benchmark".
std::string listing_log_line(std::string_view kind, const TestDescriptor& descriptor);

}  // namespace tavu::test
