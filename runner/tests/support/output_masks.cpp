/*
 * Turns a finished program run into text that stays the same from one run to the next.
 * observed_run puts the way the program ended before its two output streams, each passed through
 * mask_variable_parts, which replaces times, thread ids and similar figures with fixed marks.
 */
#include "runner/tests/support/output_masks.hpp"

#include <regex>
#include <utility>
#include <vector>

namespace tavu::test::testing {

std::string mask_variable_parts(std::string text) {
    // Compiled once, on the first call. The rule for source lines skips paths under runner/tests/,
    // so positions in test sources stay visible and are still compared.
    static const std::vector<std::pair<std::regex, std::string>> rules = {
        // thread 'name' (12345) panicked at / has overflowed its stack
        {std::regex(R"((thread '[^'\n]*' )\(\d+\))"), "$1(<tid>)"},
        // The runner's own source lines (its main thread's panics): they move with every edit.
        {std::regex(R"((runner/(?!tests/)[a-z_/]+\.[ch]pp):\d+:\d+)"), "$1:<line>:<column>"},
        {std::regex(R"(finished in \d+\.\d\ds)"), "finished in <time>s"},
        {std::regex(R"(<\d+\.\d\d\ds>)"), "<<time>s>"},
        {std::regex(R"("exec_time": [0-9.]+)"), "\"exec_time\": <time>"},
        {std::regex(R"(time="[0-9.]+")"), "time=\"<time>\""},
        // Benchmark figures.
        {std::regex(R"( *[0-9,]+\.\d\d ns/iter \(\+/- [0-9,]+\.\d\d\)( = \d+ MB/s)?)"), " <bench summary>"},
        {std::regex(R"("median": [0-9.]+, "deviation": [0-9.]+)"), "\"median\": <ns>, \"deviation\": <ns>"},
        {std::regex(R"("mib_per_second": \d+)"), "\"mib_per_second\": <n>"},
    };
    // Each rule works on the result of the one before it, so a new rule sees text that is already
    // partly masked.
    for (const auto& [pattern, replacement] : rules) text = std::regex_replace(text, pattern, replacement);
    return text;
}

std::string observed_run(const ProgramRun& run) {
    // A program ended by a signal has no exit code, so its raw wait status is shown instead.
    std::string text = run.exited() ? "exit status: " + std::to_string(run.exit_code()) + "\n"
                                    : "wait status: " + std::to_string(run.wait_status) + "\n";
    text += "--- stdout ---\n" + mask_variable_parts(run.out);
    text += "--- stderr ---\n" + mask_variable_parts(run.err);
    return text;
}

}  // namespace tavu::test::testing
