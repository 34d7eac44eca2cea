// The single record that steers a run, built once from the command line and the environment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runner/test_records.hpp"

namespace tavu::test {

enum class IgnoredMode { RespectIgnore, IncludeIgnored, OnlyIgnored };
enum class ColorChoice { Auto, Always, Never };
enum class ReportFormat { Pretty, Terse, Json, Junit };

struct RunOptions {
    bool list_only = false;
    std::vector<std::string> filters;
    bool exact_match = false;
    std::vector<std::string> skip_filters;
    IgnoredMode ignored_mode = IgnoredMode::RespectIgnore;
    bool exclude_must_panic = false;
    bool force_in_process = false;
    bool benchmark_mode = false;
    bool tests_enabled = true;
    std::optional<std::string> log_file;
    bool no_capture = false;
    ColorChoice color = ColorChoice::Auto;
    ReportFormat format = ReportFormat::Pretty;
    bool shuffle = false;
    std::optional<std::uint64_t> shuffle_seed;
    std::optional<std::size_t> thread_count;  // never 0
    std::optional<TimeReporting> time_reporting;
    bool fail_fast = false;
    bool show_output = false;
    bool operator==(const RunOptions&) const = default;
};

// Environment variable names, fixed for the whole project.
inline constexpr const char* ENV_UNSTABLE = "TAVU_TEST_UNSTABLE";
inline constexpr const char* ENV_NOCAPTURE = "TAVU_TEST_NOCAPTURE";
inline constexpr const char* ENV_SHUFFLE = "TAVU_TEST_SHUFFLE";
inline constexpr const char* ENV_SHUFFLE_SEED = "TAVU_TEST_SHUFFLE_SEED";
inline constexpr const char* ENV_TIME_UNIT = "TAVU_TEST_TIME_UNIT";
inline constexpr const char* ENV_TIME_INTEGRATION = "TAVU_TEST_TIME_INTEGRATION";
inline constexpr const char* ENV_TIME_DOC = "TAVU_TEST_TIME_DOC";
inline constexpr const char* ENV_THREADS = "TAVU_TEST_THREADS";
inline constexpr const char* ENV_MIN_STACK = "TAVU_MIN_STACK";
inline constexpr const char* ENV_BACKTRACE = "TAVU_BACKTRACE";

// What parse_command_line gives: the help screen was shown, an error text, or the options.
struct HelpShown {
    bool operator==(const HelpShown&) const = default;
};
struct CommandLineError {
    std::string text;
    bool operator==(const CommandLineError&) const = default;
};
using ParseOutcome = std::variant<HelpShown, CommandLineError, RunOptions>;

ParseOutcome parse_command_line(const std::vector<std::string>& args);

// The number of test threads when --test-threads is absent (never called in list mode).
std::size_t default_thread_count();

// Whether the human-readable reports may colour their output.
bool color_enabled(const RunOptions& options);

}  // namespace tavu::test
