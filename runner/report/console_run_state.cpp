/*
 * Updates the run's counters and lists from one finished test at a time. The outcome selects a
 * single handler, which raises one counter and files the descriptor, with its output, where that
 * outcome is listed. Measured tests are only counted.
 */
#include "report/console_run_state.hpp"

#include <utility>

#include "base/overloaded.hpp"

namespace tavu::test {

void ConsoleRunState::record_result(const TestDescriptor& descriptor, const TestOutcome& outcome,
                                    CapturedOutput captured_output, std::uint64_t attempts) {
    std::visit(Overloaded{
                   [&](const outcome::Passed&) {
                       ++passed;
                       // A flaky test still counts as passed; `attempts` of 3 means two failures
                       // and then a pass.
                       if (attempts > 1) flaky_tests.push_back({descriptor, attempts});
                       // Only --show-output shows the successes: otherwise no one reads the entry.
                       if (show_output) successes.push_back({descriptor, std::move(captured_output)});
                   },
                   [&](const outcome::Failed&) {
                       ++failed;
                       failures.push_back({descriptor, std::move(captured_output)});
                   },
                   [&](const outcome::FailedWithMessage& failure) {
                       ++failed;
                       // The note follows the captured bytes directly, without a line feed.
                       captured_output.append("note: ");
                       // Captured "abc" with message "boom" is filed as "abcnote: boom".
                       captured_output.append(failure.message);
                       failures.push_back({descriptor, std::move(captured_output)});
                   },
                   [&](const outcome::Ignored&) {
                       ++ignored;
                       ignored_tests.push_back({descriptor, std::move(captured_output)});
                   },
                   [&](const outcome::Measured&) { ++measured; },
                   [&](const outcome::TimeLimitExceeded&) {
                       // Counted with the other failures but listed apart, so `failed` can exceed
                       // the size of `failures`.
                       ++failed;
                       time_failures.push_back({descriptor, std::move(captured_output)});
                   },
               },
               outcome);
}

}  // namespace tavu::test
