// Texts and sections shared by the pretty and the terse report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/console_sink.hpp"
#include "records/test_descriptor.hpp"
#include "report/report_writer.hpp"

namespace tavu::test {

// The standard terminal colour numbers the reports use.
enum class TermColor { Red = 1, Green = 2, Yellow = 3, Cyan = 6 };

// Writes `word` in `color`, or plainly on a sink without colours.
void write_colored(ConsoleSink& sink, std::string_view word, TermColor color);

// Writes "test {name} ... " or "test {name} - {mode} ... "; the name padded to `name_width` when its pad
// mode asks for it.
void write_name_line(ConsoleSink& sink, const TestDescriptor& descriptor, std::size_t name_width);

// "\nrunning {count} test(s)" with the optional " (shuffle seed: {})", and a line break.
std::string run_start_text(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed);

// The long-running warning line.
std::string timeout_text(const TestDescriptor& descriptor);

// The listing line of one entry: "{name}: {kind}\n".
std::string discovered_text(const TestDescriptor& descriptor, std::string_view kind);

// "1 {word}" or "{count} {word}s".
std::string counted(std::uint64_t count, std::string_view singular);

// A titled section of test names and their captured output (the header is written twice: before
// the output blocks in finishing order, and before the sorted names).
void write_results_section(ConsoleSink& sink, std::string_view title, const std::vector<ReportedTest>& tests);

// "\ntest result: ok|FAILED. {} passed; ... filtered out[; finished in {}]\n\n".
void write_run_summary(ConsoleSink& sink, const ConsoleRunState& state);

// "flaky test {name}: passed on attempt {k}\n" per flaky test in finishing order, then "\n"; nothing
// when no test was flaky.
void write_flaky_tests(ConsoleSink& sink, const ConsoleRunState& state);

}  // namespace tavu::test
