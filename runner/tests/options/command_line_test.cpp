/*
 * Checks how a command line becomes one of three outcomes: options, a request for help, or an
 * error text. Most cases are rows of two tables, REJECTED with the exact error and ACCEPTED with a
 * change to default options; one loop over each table parses every row and compares the whole
 * outcome. The other tests cover help, the deprecation warning and environment variables,
 * including malformed ones that end the process. The fixture first unsets the variables, and a
 * nested ScopedEnv sets one for a single case, so the loops rely on that setting being gone before
 * the next row.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "options/command_line.hpp"
#include "options/environment.hpp"
#include "options/help_screen.hpp"
#include "options/run_options.hpp"
#include "runner/tests/support/main_thread_panic.hpp"
#include "runner/tests/support/scoped_env.hpp"

namespace tavu::test {

// GoogleTest finds these printers by argument-dependent lookup when a comparison of outcomes
// fails. They therefore stand in the namespace of the printed types: inside the unnamed namespace
// below, that lookup would miss them.
static void PrintTo(const HelpRequested&, std::ostream* out) { *out << "HelpRequested"; }
static void PrintTo(const CommandLineError& error, std::ostream* out) {
    *out << "CommandLineError{" << error.text << "}";
}
// A new option needs a place here as well; otherwise a failure in that option alone prints two
// texts that look the same.
static void PrintTo(const RunOptions& o, std::ostream* out) {
    *out << "RunOptions{list=" << o.list_only << " filters=" << ::testing::PrintToString(o.filters)
         << " exact=" << o.exact_match << " skip=" << ::testing::PrintToString(o.skip_filters)
         << " ignored=" << static_cast<int>(o.ignored_mode) << " exclude_panic=" << o.exclude_must_panic
         << " in_process=" << o.force_in_process << " bench=" << o.benchmark_mode << " tests=" << o.tests_enabled
         << " log=" << o.log_file.value_or("-") << " no_capture=" << o.no_capture
         << " color=" << static_cast<int>(o.color) << " format=" << static_cast<int>(o.format)
         << " shuffle=" << o.shuffle << " seed=" << ::testing::PrintToString(o.shuffle_seed)
         << " threads=" << ::testing::PrintToString(o.thread_count) << " time=" << o.time_reporting.has_value();
    // Read only when time reporting is present, since an empty optional may not be dereferenced.
    if (o.time_reporting) *out << "(fail_on_excess=" << o.time_reporting->fail_on_excess << ")";
    *out << " fail_fast=" << o.fail_fast << " show_output=" << o.show_output << "}";
}

namespace {

// Every variable the command line may read starts out unset.
class CommandLineTest : public ::testing::Test {
protected:
    CommandLineTest() {
        // A variable left over from the shell that starts the tests would change results: a row
        // without arguments, for instance, expects plain default options.
        for (const char* name : {ENV_UNSTABLE, ENV_NOCAPTURE, ENV_SHUFFLE, ENV_SHUFFLE_SEED, ENV_TIME_UNIT,
                                 ENV_TIME_INTEGRATION, ENV_TIME_DOC, ENV_THREADS, ENV_TOTAL_SHARDS, ENV_SHARD_INDEX}) {
            env_.unset(name);
        }
    }

    // An empty value is enough: the gate asks whether the variable is set, not what it says.
    void permit_unstable() { env_.set(ENV_UNSTABLE, ""); }

    // The parser takes the first element as the program's name, so without this one a row's first
    // argument would be swallowed. The help test expects the same name in the screen.
    static std::vector<std::string> command(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "runner_tests");
        return arguments;
    }

    // Parses with standard error captured; gives the outcome and what was written there.
    static std::pair<ParseOutcome, std::string> parse_capturing_stderr(const std::vector<std::string>& args) {
        ::testing::internal::CaptureStderr();
        // Parsing is a statement of its own so that it has ended before the captured text is
        // collected.
        ParseOutcome outcome = parse_command_line(args);
        return {std::move(outcome), ::testing::internal::GetCapturedStderr()};
    }

    // GoogleTest builds a fresh fixture for each test, so settings made through this member belong
    // to one test.
    ScopedEnv env_;
};

// A command line that must fail, and the one error it must give.
struct RejectedCase {
    // Without the program's name, which `command` puts in front.
    std::vector<std::string> arguments;
    // Sets the gate variable only. The `-Z unstable-options` pair is the other half of the
    // permission and has to stand in the arguments.
    bool unstable_permitted;
    std::string error;
};

// Defined before REJECTED, whose rows copy it: objects at namespace scope in one source file are
// initialised in the order of their definitions.
const std::string Z_REFUSED =
    "the option `Z` is only accepted where unstable features are permitted (TAVU_TEST_UNSTABLE set)";

// For `json` and `format` the text begins `the "json" format is only accepted with`. The same text
// is expected whichever half of the permission is absent.
std::string unstable_refusal(const std::string& what, const std::string& kind) {
    return "the \"" + what + "\" " + kind +
           " is only accepted with \"-Z unstable-options\" where unstable features are permitted "
           "(TAVU_TEST_UNSTABLE set)";
}

// The groups follow the order of checking, and rows with two mistakes pin that order down. `--list
// --list --bogus` reports the unknown option, so syntax comes before duplicates; two `--list` and
// two `--ignored` report `ignored`, so duplicates follow the option table and not the arguments.
// `--color=x --test-threads=0` reports the threads, as that value is checked first.
// 18446744073709551616 is 2 to the power of 64, the first number too large for 64 bits. An unknown
// short option is quoted as a whole character, even when it takes two bytes.
const std::vector<RejectedCase> REJECTED = {
    // Syntax: the first failure in argument order.
    {{"--bogus"}, false, "Unrecognized option: 'bogus'"},
    {{"--bogus=1"}, false, "Unrecognized option: 'bogus'"},
    {{"--=1"}, false, "Unrecognized option: ''"},
    {{"-x"}, false, "Unrecognized option: 'x'"},
    {{"--x"}, false, "Unrecognized option: 'x'"},
    {{"-qx"}, false, "Unrecognized option: 'x'"},
    {{"-q\xc3\xa9"}, false, "Unrecognized option: '\xc3\xa9'"},
    {{"--list=yes"}, false, "Option 'list' does not take an argument"},
    {{"--list="}, false, "Option 'list' does not take an argument"},
    {{"--q=1"}, false, "Option 'q' does not take an argument"},
    {{"--test-threads"}, false, "Argument to option 'test-threads' missing"},
    {{"--skip", "a", "--skip"}, false, "Argument to option 'skip' missing"},
    {{"-Z"}, false, "Argument to option 'Z' missing"},
    {{"-qZ"}, false, "Argument to option 'Z' missing"},
    {{"--Z"}, false, "Argument to option 'Z' missing"},
    {{"--list=1", "--bogus"}, false, "Option 'list' does not take an argument"},
    {{"--bogus", "--list=1"}, false, "Unrecognized option: 'bogus'"},
    {{"--list", "--list", "--bogus"}, false, "Unrecognized option: 'bogus'"},
    {{"-h", "--bogus"}, false, "Unrecognized option: 'bogus'"},
    // Duplicates, in table order, long and short spellings together.
    {{"--ignored", "--ignored"}, false, "Option 'ignored' given more than once"},
    {{"-q", "--quiet"}, false, "Option 'quiet' given more than once"},
    {{"-qq"}, false, "Option 'quiet' given more than once"},
    {{"-h", "--h"}, false, "Option 'help' given more than once"},
    {{"-Z", "a", "-Zb"}, false, "Option 'Z' given more than once"},
    {{"--test-threads=1", "--test-threads", "2"}, false, "Option 'test-threads' given more than once"},
    {{"--list", "--list", "--ignored", "--ignored"}, false, "Option 'ignored' given more than once"},
    {{"--nocapture", "--nocapture", "--no-capture"}, false, "Option 'nocapture' given more than once"},
    {{"--color", "never", "-h", "--color=auto"}, false, "Option 'color' given more than once"},
    // The unstable gate.
    {{"-Z", "unstable-options"}, false, Z_REFUSED},
    {{"-Z", "other"}, false, Z_REFUSED},
    {{"-Z", "other"}, true, "Unrecognized option to `Z`"},
    {{"-Zother", "--fail-fast"}, true, "Unrecognized option to `Z`"},
    {{"--force-run-in-process"}, false, unstable_refusal("--force-run-in-process", "flag")},
    {{"--exclude-should-panic"}, false, unstable_refusal("--exclude-should-panic", "flag")},
    {{"--fail-fast"}, false, unstable_refusal("--fail-fast", "flag")},
    {{"--report-time"}, false, unstable_refusal("--report-time", "flag")},
    {{"--ensure-time"}, false, unstable_refusal("--ensure-time", "flag")},
    {{"--ensure-time", "--force-run-in-process"}, false, unstable_refusal("--force-run-in-process", "flag")},
    {{"--fail-fast"}, true, unstable_refusal("--fail-fast", "flag")},
    {{"--shuffle"}, false, unstable_refusal("--shuffle", "flag")},
    {{"--shuffle-seed", "5"}, false, unstable_refusal("--shuffle-seed", "option")},
    {{"--format", "json"}, false, unstable_refusal("json", "format")},
    {{"--format=junit"}, true, unstable_refusal("junit", "format")},
    // Values.
    {{"-Z", "unstable-options", "--shuffle-seed", "12a"},
     true,
     "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
    {{"-Z", "unstable-options", "--shuffle-seed=18446744073709551616"},
     true,
     "argument for --shuffle-seed must be a number (error: number too large to fit in target type)"},
    {{"--include-ignored", "--ignored"}, false, "the options --include-ignored and --ignored are mutually exclusive"},
    {{"--test-threads", "0"}, false, "argument for --test-threads must not be 0"},
    {{"--test-threads", "+0"}, false, "argument for --test-threads must not be 0"},
    {{"--test-threads="},
     false,
     "argument for --test-threads must be a number > 0 (error: cannot parse integer from empty string)"},
    {{"--test-threads", "-1"},
     false,
     "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
    {{"--test-threads=+"},
     false,
     "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
    {{"--test-threads", " 4"},
     false,
     "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
    {{"--test-threads", "18446744073709551616"},
     false,
     "argument for --test-threads must be a number > 0 (error: number too large to fit in target type)"},
    {{"--color", "Always"}, false, "argument for --color must be auto, always, or never (was Always)"},
    {{"--color="}, false, "argument for --color must be auto, always, or never (was )"},
    {{"--format", "xml"}, false, "argument for --format must be pretty, terse, json or junit (was xml)"},
    {{"--format", "--format"}, false, "argument for --format must be pretty, terse, json or junit (was --format)"},
    {{"-q", "--format=Terse"}, false, "argument for --format must be pretty, terse, json or junit (was Terse)"},
    // Resolution order: the earliest failing step wins.
    {{"--fail-fast", "-Z", "unstable-options"}, false, Z_REFUSED},
    {{"--test-threads=0", "--ignored", "--include-ignored"},
     false,
     "the options --include-ignored and --ignored are mutually exclusive"},
    {{"--color=x", "--test-threads=0"}, false, "argument for --test-threads must not be 0"},
    {{"--format=x", "--color=x"}, false, "argument for --color must be auto, always, or never (was x)"},
    {{"--format=json", "--shuffle"}, false, unstable_refusal("--shuffle", "flag")},
};

TEST_F(CommandLineTest, RejectsWithTheErrorTextAndWritesNothing) {
    for (const RejectedCase& rejected : REJECTED) {
        SCOPED_TRACE(::testing::PrintToString(rejected.arguments));
        // Made anew for each row, so that a permitted row does not open the gate for the next one.
        ScopedEnv gate;
        if (rejected.unstable_permitted) gate.set(ENV_UNSTABLE, "1");
        std::vector<std::string> args = command(rejected.arguments);
        // A log file alone earns a deprecation warning, so adding one shows that a rejected
        // command line gives just its error. It goes right after the program's name because some
        // rows end in an option without its argument: appended there, `--logfile` would be taken
        // as the value of `--test-threads`.
        args.insert(args.begin() + 1, {"--logfile", "run.log"});
        ::testing::internal::CaptureStdout();
        auto [outcome, err] = parse_capturing_stderr(args);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(err, "");
        // Wrapping the expected error compares the kind of outcome and its text in one step;
        // options or help in its place fail too.
        EXPECT_EQ(outcome, ParseOutcome(CommandLineError{rejected.error}));
    }
}

// A command line that must succeed, described by how its options differ from the defaults.
struct AcceptedCase {
    std::vector<std::string> arguments;
    bool unstable_permitted;
    // Receives default options and changes what the arguments should change. An empty body means
    // that the arguments leave every default in place.
    std::function<void(RunOptions&)> expect;
};

// Pairs of rows show which setting wins. `-q` alone gives the terse format, but `-q --format
// pretty` gives the default one, so an explicit format beats the short flag. 18446744073709551615
// is the largest accepted number, one below the value REJECTED uses, and a leading plus sign or
// leading zeros do no harm: `007` is 7.
const std::vector<AcceptedCase> ACCEPTED = {
    {{}, false, [](RunOptions&) {}},
    {{"a", "--exact", "b", "--", "--list", "-q", "--"},
     false,
     [](RunOptions& o) {
         // The first `--` ends the options and is dropped; all that follows is a filter, even a
         // second `--`. Filters from both sides are joined in order, and `--exact` between two of
         // them still counts as an option.
         o.filters = {"a", "b", "--list", "-q", "--"};
         o.exact_match = true;
     }},
    {{"-", ""},
     false,
     [](RunOptions& o) {
         // A lone dash and an empty argument are filters, not options.
         o.filters = {"-", ""};
     }},
    {{"--skip", "--exact", "x", "--skip=", "--skip", "--"},
     false,
     [](RunOptions& o) {
         // An option that needs a value takes the next argument whatever it looks like. So
         // `--exact` is skipped text here and does not turn on exact matching, the last `--` does
         // not end the options, and `--skip=` gives an empty text.
         o.skip_filters = {"--exact", "", "--"};
         o.filters = {"x"};
     }},
    {{"--list", "--show-output"},
     false,
     [](RunOptions& o) {
         o.list_only = true;
         o.show_output = true;
     }},
    {{"--include-ignored"}, false, [](RunOptions& o) { o.ignored_mode = IgnoredMode::IncludeIgnored; }},
    {{"--ignored"}, false, [](RunOptions& o) { o.ignored_mode = IgnoredMode::OnlyIgnored; }},
    {{"--bench"},
     false,
     [](RunOptions& o) {
         o.benchmark_mode = true;
         // Asking for benchmarks alone turns the tests off; the next row adds `--test` and keeps
         // both.
         o.tests_enabled = false;
     }},
    {{"--test", "--bench"}, false, [](RunOptions& o) { o.benchmark_mode = true; }},
    {{"--test"}, false, [](RunOptions&) {}},
    {{"--no-capture", "--nocapture"}, false, [](RunOptions& o) { o.no_capture = true; }},
    {{"--nocapture"}, false, [](RunOptions& o) { o.no_capture = true; }},
    {{"--test-threads", "+4"}, false, [](RunOptions& o) { o.thread_count = 4; }},
    {{"--test-threads=007"}, false, [](RunOptions& o) { o.thread_count = 7; }},
    {{"--test-threads=18446744073709551615"},
     false,
     [](RunOptions& o) { o.thread_count = std::size_t{18446744073709551615u}; }},
    {{"--color", "auto"}, false, [](RunOptions& o) { o.color = ColorChoice::Auto; }},
    {{"--color=always"}, false, [](RunOptions& o) { o.color = ColorChoice::Always; }},
    {{"--color", "never"}, false, [](RunOptions& o) { o.color = ColorChoice::Never; }},
    {{"-q"}, false, [](RunOptions& o) { o.format = ReportFormat::Terse; }},
    {{"--quiet"}, false, [](RunOptions& o) { o.format = ReportFormat::Terse; }},
    {{"-q", "--format", "pretty"}, false, [](RunOptions&) {}},
    {{"--format=terse"}, false, [](RunOptions& o) { o.format = ReportFormat::Terse; }},
    {{"-Z", "unstable-options", "--format", "json"}, true, [](RunOptions& o) { o.format = ReportFormat::Json; }},
    {{"-qZ", "unstable-options", "--format=junit"}, true, [](RunOptions& o) { o.format = ReportFormat::Junit; }},
    {{"-qZunstable-options"}, true, [](RunOptions& o) { o.format = ReportFormat::Terse; }},
    {{"--Z=unstable-options", "--shuffle"}, true, [](RunOptions& o) { o.shuffle = true; }},
    {{"-Z", "unstable-options", "--shuffle-seed", "+18446744073709551615"},
     true,
     [](RunOptions& o) { o.shuffle_seed = 18446744073709551615u; }},
    {{"-Z", "unstable-options", "--fail-fast", "--exclude-should-panic", "--force-run-in-process"},
     true,
     [](RunOptions& o) {
         o.fail_fast = true;
         o.exclude_must_panic = true;
         o.force_in_process = true;
     }},
    {{"-Z", "unstable-options", "--report-time"}, true, [](RunOptions& o) { o.time_reporting = TimeReporting{}; }},
    {{"--ensure-time", "-Z", "unstable-options", "--report-time"},
     true,
     [](RunOptions& o) {
         o.time_reporting = TimeReporting{};
         // With both time flags given, the stricter one decides, and their order does not matter.
         o.time_reporting->fail_on_excess = true;
     }},
    // The gate variable alone permits nothing.
    {{"--format=pretty"}, true, [](RunOptions&) {}},
};

// Every row is compared as a whole, so an option that changes something beyond its own field fails
// as well.
TEST_F(CommandLineTest, AcceptedCommandLinesGiveTheirOptions) {
    for (const AcceptedCase& accepted : ACCEPTED) {
        SCOPED_TRACE(::testing::PrintToString(accepted.arguments));
        ScopedEnv gate;
        // Set but empty, where the rejected rows use `1`: both must open the gate.
        if (accepted.unstable_permitted) gate.set(ENV_UNSTABLE, "");
        // Starts from the defaults, which the row's function then adjusts.
        RunOptions expected;
        accepted.expect(expected);
        auto [outcome, err] = parse_capturing_stderr(command(accepted.arguments));
        EXPECT_EQ(err, "");
        EXPECT_EQ(outcome, ParseOutcome(expected));
    }
}

TEST_F(CommandLineTest, ShowsHelpBeforeCheckingAnyValue) {
    // The last command line holds a bad color, an option that is not permitted, a wrong `-Z` value
    // and a log file, and still gets help. Syntax errors and duplicates do come first: REJECTED
    // has `-h --bogus` and `-h --h`.
    const std::vector<std::vector<std::string>> asking_for_help = {
        {"-h"}, {"--help"}, {"--h"}, {"-hq"}, {"-qh", "--color=bad", "--fail-fast", "-Z", "x", "--logfile", "l"},
    };
    for (const auto& arguments : asking_for_help) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        ::testing::internal::CaptureStdout();
        auto [outcome, err] = parse_capturing_stderr(command(arguments));
        // The parser hands the screen back in its outcome and prints nothing itself.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(err, "");
        EXPECT_EQ(outcome, ParseOutcome(HelpRequested{help_screen("runner_tests")}));
    }
}

TEST_F(CommandLineTest, UsageLineNamesTheProgramAsReceived) {
    // A name with a path and a space must come through unchanged, without quoting or shortening.
    // An empty name leaves two spaces after `Usage:`.
    for (const std::string program : {"./target/debug/hardware e2e", ""}) {
        const ParseOutcome outcome = parse_command_line({program, "-h"});
        ASSERT_TRUE(std::holds_alternative<HelpRequested>(outcome));
        const std::string usage_line = "Usage: " + program + " [OPTIONS] [FILTERS...]\n";
        // Only the first line is compared, by cutting the screen to the length of the expected
        // text.
        EXPECT_EQ(std::get<HelpRequested>(outcome).screen.substr(0, usage_line.size()), usage_line);
    }
}

TEST_F(CommandLineTest, LogfileWarnsWithoutLineBreakOnlyOnSuccess) {
    // The directory does not exist, yet parsing succeeds: the path is stored without being opened.
    auto [accepted, written] = parse_capturing_stderr(command({"--logfile", "/nonexistent/dir/run.log"}));
    RunOptions expected;
    expected.log_file = "/nonexistent/dir/run.log";
    EXPECT_EQ(accepted, ParseOutcome(expected));
    EXPECT_EQ(written, "");
    // Parsing wrote nothing, so the warning is obtained separately from the finished options. Its
    // text has no line feed, which is left to whoever prints it.
    EXPECT_EQ(command_line_warnings(expected), std::vector<std::string>{"warning: `--logfile` is deprecated"});
    EXPECT_EQ(command_line_warnings(RunOptions{}), std::vector<std::string>{});

    // The log file is valid here but the color is not: the error is returned and no warning is
    // written.
    auto [rejected, nothing] = parse_capturing_stderr(command({"--logfile=run.log", "--color=red"}));
    EXPECT_EQ(rejected,
              ParseOutcome(CommandLineError{"argument for --color must be auto, always, or never (was red)"}));
    EXPECT_EQ(nothing, "");
}

TEST_F(CommandLineTest, NoCaptureVariableCountsUnlessZero) {
    struct Case {
        std::optional<std::string> value;
        bool no_capture;
    };
    // Only the exact text `0` turns the setting off, so `00` and an empty value turn it on. A
    // value that is not valid UTF-8 counts as unset.
    const Case cases[] = {{std::nullopt, false}, {"0", false}, {"", true}, {"1", true}, {"00", true}, {"\xff", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        ScopedEnv env;
        // An absent value leaves the variable as the fixture's constructor made it, unset.
        if (c.value) env.set(ENV_NOCAPTURE, *c.value);
        auto outcome = parse_command_line(command({}));
        ASSERT_TRUE(std::holds_alternative<RunOptions>(outcome));
        EXPECT_EQ(std::get<RunOptions>(outcome).no_capture, c.no_capture);
    }
}

TEST_F(CommandLineTest, ShuffleVariablesCountOnlyWithUnstableOptions) {
    // An empty value counts as a request to shuffle; this matters once the options are permitted
    // further down.
    env_.set(ENV_SHUFFLE, "");
    env_.set(ENV_SHUFFLE_SEED, "not a number");
    // Without "-Z unstable-options" neither variable is even read: a malformed seed does no harm.
    ScopedEnv gate;
    gate.set(ENV_UNSTABLE, "yes");
    // The gate variable is set but `-Z` is not given, so neither the shuffle request nor the bad
    // seed has an effect.
    EXPECT_EQ(parse_command_line(command({})), ParseOutcome(RunOptions{}));

    // Now that the variables are read, the seed has to be a number; a leading plus sign is
    // accepted, as on the command line.
    env_.set(ENV_SHUFFLE_SEED, "+42");
    RunOptions shuffled;
    shuffled.shuffle = true;
    shuffled.shuffle_seed = 42;
    EXPECT_EQ(parse_command_line(command({"-Z", "unstable-options"})), ParseOutcome(shuffled));

    // `0` switches shuffling off. The seed variable is malformed again, which does no harm because
    // a seed on the command line takes its place before the variable is looked at.
    env_.set(ENV_SHUFFLE, "0");
    env_.set(ENV_SHUFFLE_SEED, "not a number");
    RunOptions from_command_line;
    // A seed alone does not request shuffling, so `shuffle` stays false.
    from_command_line.shuffle_seed = 7;
    EXPECT_EQ(parse_command_line(command({"-Z", "unstable-options", "--shuffle-seed=7"})),
              ParseOutcome(from_command_line));
}

TEST_F(CommandLineTest, GateVariableThatIsNotTextDoesNotPermit) {
    // The first byte of a two-byte UTF-8 character without its second. Such a value is treated
    // like an unset variable, so the refusal is the usual one.
    env_.set(ENV_UNSTABLE, "\xc3");
    EXPECT_EQ(parse_command_line(command({"-Z", "unstable-options"})), ParseOutcome(CommandLineError{Z_REFUSED}));
}

TEST_F(CommandLineTest, TimeLimitsComeFromTheirVariables) {
    // The warning limit and the critical limit, in milliseconds, separated by a comma.
    env_.set(ENV_TIME_INTEGRATION, "300,1000");
    env_.set(ENV_TIME_DOC, "\xfe");  // not text: the default pair
    permit_unstable();
    // Just the integration pair is changed, so the other limits are expected at their defaults,
    // the one for documentation tests among them.
    TimeReporting expected;
    expected.integration = {Duration::from_millis(300), Duration::from_millis(1000)};
    RunOptions options;
    options.time_reporting = expected;
    EXPECT_EQ(parse_command_line(command({"-Z", "unstable-options", "--report-time"})), ParseOutcome(options));
}

TEST_F(CommandLineTest, NeverReadsTheThreadVariable) {
    // Zero is an error when given to `--test-threads`. Here it must neither fail nor show up in
    // the options.
    env_.set(ENV_THREADS, "0");
    RunOptions listing;
    listing.list_only = true;
    EXPECT_EQ(parse_command_line(command({"--list"})), ParseOutcome(listing));
}

using CommandLineDeathTest = CommandLineTest;

// GoogleTest runs suites whose names end in `DeathTest` before the others, which is why the
// fixture has this second name.
TEST_F(CommandLineDeathTest, MalformedSeedVariableEndsTheProcess) {
    permit_unstable();
    // Set before the process is split off, so the child that parses the command line sees it too.
    env_.set(ENV_SHUFFLE_SEED, "12x");
    // The parser ends the process here instead of returning an error, so the call runs in a child
    // process. The parent checks the exit code 101 and matches what the child wrote to standard
    // error.
    EXPECT_EXIT(run_as_main_thread([] {
                    (void)parse_command_line({"p", "-Z", "unstable-options"});
                }),
                ::testing::ExitedWithCode(101),
                literal_pattern("TAVU_TEST_SHUFFLE_SEED is `12x`, should be a number.\n"));
}

TEST_F(CommandLineDeathTest, MalformedTimeVariableEndsTheProcess) {
    permit_unstable();
    // The warning limit of 300 ms lies above the critical one of 200 ms. As the message says,
    // equal limits would be allowed.
    env_.set(ENV_TIME_INTEGRATION, "300,200");
    // The variable is only looked at when times are wanted, hence `--ensure-time`; the `-Z` value
    // is written joined to its option, which is read the same way.
    EXPECT_EXIT(run_as_main_thread([] {
                    (void)parse_command_line({"p", "-Zunstable-options", "--ensure-time"});
                }),
                ::testing::ExitedWithCode(101),
                literal_pattern("Test execution warn time should be less or equal to the critical time\n"));
}

}  // namespace
}  // namespace tavu::test
