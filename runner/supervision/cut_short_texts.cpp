/*
 * Builds the texts reported for tests that did not finish; limits share one helper, so they read
 * alike, while signals and process ends take their wording from the records code.
 */
#include "supervision/cut_short_texts.hpp"

#include "base/shortest_decimal.hpp"
#include "records/exit_status_text.hpp"

namespace tavu::test {
namespace {

std::string seconds(Duration span) {
    std::string text;
    append_shortest_decimal(text, span.as_seconds());
    return text + "s";
}

}  // namespace

std::string timed_out_message(Duration limit) { return "test timed out after " + seconds(limit); }

std::string run_time_limit_message(Duration limit) {
    return "test timed out: the run ended itself after " + seconds(limit) + ", before the build system's time-out";
}

std::string ended_beside_time_out_message() {
    return "the run ended before this test finished: another test timed out";
}

std::string stopped_message(int signal) {
    return "the run was stopped by signal: " + signal_text(signal) + " before this test finished";
}

// Takes the raw status that waitpid fills in, not an exit code, so a death by signal can be told
// from an exit.
std::string process_ended_message(int wait_status) {
    return "test process ended with " + exit_status_text(wait_status);
}

}  // namespace tavu::test
