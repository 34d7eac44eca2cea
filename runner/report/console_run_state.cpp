#include "tavu/report/console_run_state.hpp"

#include <utility>

#include "tavu/report/report_writer.hpp"

namespace tavu::test {

void ConsoleRunState::record_result(const TestDescriptor& descriptor, const TestOutcome& outcome,
                                    std::string captured_output) {
    std::visit(Overloaded{
                   [&](const outcome::Passed&) {
                       ++passed;
                       successes.push_back({descriptor, std::move(captured_output)});
                   },
                   [&](const outcome::Failed&) {
                       ++failed;
                       failures.push_back({descriptor, std::move(captured_output)});
                   },
                   [&](const outcome::FailedWithMessage& failure) {
                       ++failed;
                       // The note follows the captured bytes directly, without a line feed.
                       captured_output += "note: ";
                       captured_output += failure.message;
                       failures.push_back({descriptor, std::move(captured_output)});
                   },
                   [&](const outcome::Ignored&) {
                       ++ignored;
                       ignored_tests.push_back({descriptor, std::move(captured_output)});
                   },
                   [&](const outcome::Measured&) { ++measured; },
                   [&](const outcome::TimeLimitExceeded&) {
                       ++failed;
                       time_failures.push_back({descriptor, std::move(captured_output)});
                   },
               },
               outcome);
}

}  // namespace tavu::test
