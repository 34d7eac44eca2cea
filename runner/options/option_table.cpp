/*
 * Holds the fixed table of options that the help screen and the look-ups share. An option's
 * position equals the number of its OptionId, which lets option_entry index instead of search; the
 * look-ups by long name or letter scan in order and return the first match. Compile-time checks
 * guard the positions and the variable names in the two time descriptions, so a mismatch stops the
 * build. The table is constant, so references and views into it stay valid for the whole run.
 */
#include "options/option_table.hpp"

#include "options/environment.hpp"
#include "options/run_options.hpp"

namespace tavu::test {
namespace {

// Lines after the first are indented as they would be in the source of a longer description;
// the help screen re-flows every line, so neither that indentation nor empty lines show.
constexpr std::string_view COLOR_DESCRIPTION =
    "Configure coloring of output:\n"
    "            auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
    "            always = always colorize output;\n"
    "            never  = never colorize output;";

// The names must agree with those that report_format in command_line.cpp accepts, where json and
// junit also need permission for unstable features.
constexpr std::string_view FORMAT_DESCRIPTION =
    "Configure formatting of output:\n"
    "            pretty = Print verbose output;\n"
    "            terse  = Display one character per test;\n"
    "            json   = Output a json document;\n"
    "            junit  = Output a JUnit document";

constexpr std::string_view UNSTABLE_DESCRIPTION =
    "Enable options that exist only on development builds of the test runner:\n"
    "            unstable-options = Allow use of experimental features";

// The variable names are typed out, not taken from the constants in environment.hpp;
// names_time_variables checks that they agree.
constexpr std::string_view REPORT_TIME_DESCRIPTION =
    "Show execution time of each test.\n"
    "\n"
    "            Threshold values for colorized output can be configured via\n"
    "            `TAVU_TEST_TIME_UNIT`, `TAVU_TEST_TIME_INTEGRATION` and\n"
    "            `TAVU_TEST_TIME_DOC` environment variables.\n"
    "\n"
    "            Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
    "            Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time\n"
    "            is 0.5 seconds, and the critical time is 2 seconds.\n"
    "\n"
    "            Not available for --format=terse";

constexpr std::string_view ENSURE_TIME_DESCRIPTION =
    "Treat excess of the test execution time limit as error.\n"
    "\n"
    "            Threshold values for this option can be configured via\n"
    "            `TAVU_TEST_TIME_UNIT`, `TAVU_TEST_TIME_INTEGRATION` and\n"
    "            `TAVU_TEST_TIME_DOC` environment variables.\n"
    "\n"
    "            Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
    "\n"
    "            `CRITICAL_TIME` here means the limit that should not be exceeded by test.\n"
    "            ";

constexpr bool names_time_variables(std::string_view description) {
    for (const std::string_view variable : {ENV_TIME_UNIT, ENV_TIME_INTEGRATION, ENV_TIME_DOC}) {
        // The slice takes one byte more on each side of the name to see both backquotes, so a
        // longer name that merely starts with this one fails. If the name is missing, find gives
        // npos and substr throws for a start past the end, which a constant expression cannot do,
        // so the build stops as well.
        const std::string_view quoted = description.substr(description.find(variable) - 1, variable.size() + 2);
        if (quoted.front() != '`' || quoted.back() != '`') return false;
    }
    return true;
}
static_assert(names_time_variables(REPORT_TIME_DESCRIPTION) && names_time_variables(ENSURE_TIME_DESCRIPTION),
              "the time descriptions must name the time-limit variables");

using enum OptionId;
using enum OptionKind;
// Names for the two bool fields of an entry, so that the rows can be read. The mark alone refuses
// nothing in resolve, which names the unstable options itself, so a new one needs a step there
// too.
constexpr bool STABLE = false;
constexpr bool UNSTABLE = true;
constexpr bool SHOWN = false;
constexpr bool HIDDEN = true;

// Rows follow the order of OptionId, which is also the order of the blocks on the help screen. A
// '\0' letter or an empty long name means that the option has no such form. Hidden rows are left
// out of the help but are still found by name, as nocapture is.
constexpr std::array<OptionEntry, OPTION_COUNT> OPTIONS{{
    {IncludeIgnored, '\0', "include-ignored", "", Flag, STABLE, SHOWN, "Run ignored and not ignored tests"},
    {Ignored, '\0', "ignored", "", Flag, STABLE, SHOWN, "Run only ignored tests"},
    {ForceRunInProcess, '\0', "force-run-in-process", "", Flag, UNSTABLE, SHOWN,
     "Run tests inside the runner's own process even when the build aborts on a panic"},
    {ExcludeShouldPanic, '\0', "exclude-should-panic", "", Flag, UNSTABLE, SHOWN,
     "Exclude the tests that are marked as expecting a panic"},
    {Test, '\0', "test", "", Flag, STABLE, SHOWN, "Run tests and not benchmarks"},
    {Bench, '\0', "bench", "", Flag, STABLE, SHOWN, "Run benchmarks instead of tests"},
    {List, '\0', "list", "", Flag, STABLE, SHOWN, "List all tests and benchmarks"},
    {FailFast, '\0', "fail-fast", "", Flag, UNSTABLE, SHOWN, "Don't start new tests after the first failure"},
    {Help, 'h', "help", "", Flag, STABLE, SHOWN, "Display this message"},
    {Logfile, '\0', "logfile", "PATH", Value, STABLE, SHOWN, "Write logs to the specified file (deprecated)"},
    {NoCapture, '\0', "no-capture", "", Flag, STABLE, SHOWN,
     "don't capture stdout/stderr of each task, allow printing directly"},
    {TestThreads, '\0', "test-threads", "n_threads", Value, STABLE, SHOWN,
     "Number of threads used for running tests in parallel"},
    {Skip, '\0', "skip", "FILTER", Repeatable, STABLE, SHOWN,
     "Skip tests whose names contain FILTER (this flag can be used multiple times)"},
    {Quiet, 'q', "quiet", "", Flag, STABLE, SHOWN,
     "Display one character per test instead of one line. Alias to --format=terse"},
    {Exact, '\0', "exact", "", Flag, STABLE, SHOWN, "Exactly match filters rather than by substring"},
    {Color, '\0', "color", "auto|always|never", Value, STABLE, SHOWN, COLOR_DESCRIPTION},
    {Format, '\0', "format", "pretty|terse|json|junit", Value, STABLE, SHOWN, FORMAT_DESCRIPTION},
    {ShowOutput, '\0', "show-output", "", Flag, STABLE, SHOWN, "Show captured stdout of successful tests"},
    {Unstable, 'Z', "", "unstable-options", Value, STABLE, SHOWN, UNSTABLE_DESCRIPTION},
    {ReportTime, '\0', "report-time", "", Flag, UNSTABLE, SHOWN, REPORT_TIME_DESCRIPTION},
    {EnsureTime, '\0', "ensure-time", "", Flag, UNSTABLE, SHOWN, ENSURE_TIME_DESCRIPTION},
    {Shuffle, '\0', "shuffle", "", Flag, UNSTABLE, SHOWN, "Run tests in random order"},
    {ShuffleSeed, '\0', "shuffle-seed", "SEED", Value, UNSTABLE, SHOWN,
     "Run tests in random order; seed the random number generator with SEED"},
    {NoCaptureHidden, '\0', "nocapture", "", Flag, STABLE, HIDDEN, "Deprecated, use `--no-capture`"},
}};

// Also catches a missing row: the array fills up with zeroed entries, whose id 0 matches only
// position 0.
constexpr bool ids_match_positions() {
    for (std::size_t i = 0; i < OPTIONS.size(); ++i) {
        if (static_cast<std::size_t>(OPTIONS[i].id) != i) return false;
    }
    return true;
}
static_assert(ids_match_positions(), "option_entry indexes the table by OptionId");

}  // namespace

const std::array<OptionEntry, OPTION_COUNT>& option_table() { return OPTIONS; }

// Unchecked indexing: an id at or beyond OPTION_COUNT would read outside the table.
const OptionEntry& option_entry(OptionId id) { return OPTIONS[static_cast<std::size_t>(id)]; }

std::optional<OptionId> find_long_option(std::string_view name) {
    // The row of -Z has an empty long name, so without this an empty name would match it.
    if (name.empty()) return std::nullopt;
    for (const OptionEntry& entry : OPTIONS) {
        if (entry.long_name == name) return entry.id;
    }
    return std::nullopt;
}

std::optional<OptionId> find_short_option(char letter) {
    // '\0' marks rows without a letter, so looking it up would otherwise return the first such
    // row, IncludeIgnored.
    if (letter == '\0') return std::nullopt;
    for (const OptionEntry& entry : OPTIONS) {
        if (entry.short_name == letter) return entry.id;
    }
    return std::nullopt;
}

std::string_view option_display_name(OptionId id) {
    const OptionEntry& entry = option_entry(id);
    // For Unstable, which has no long name, this is a view of the single letter Z inside the
    // table. entry must stay a reference, since a view into a local copy would dangle.
    return entry.long_name.empty() ? std::string_view(&entry.short_name, 1) : entry.long_name;
}

}  // namespace tavu::test
