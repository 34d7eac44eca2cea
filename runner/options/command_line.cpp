/*
 * Turns the program's arguments, together with a few environment variables, into one RunOptions
 * value, a help screen or the first error text. parse_command_line drops the program name, has
 * match_arguments do the syntax, answers a help request at once and otherwise leaves the meaning
 * to resolve. There, permission for unstable features is settled first, since later steps depend
 * on it. Wrong arguments travel back as error values, while a shuffle seed variable that is not a
 * number panics.
 */
#include "options/command_line.hpp"

#include <string>

#include "base/numbers.hpp"
#include "failure/panic.hpp"
#include "options/argument_syntax.hpp"
#include "options/environment.hpp"
#include "options/help_screen.hpp"
#include "options/run_options.hpp"
#include "options/shard_env.hpp"
#include "options/time_limits_env.hpp"

namespace tavu::test {
namespace {

using enum OptionId;

// The one refusal of every unstable flag, option and format.
std::string only_with_unstable_options(std::string_view what, std::string_view kind) {
    return "the \"" + std::string(what) + "\" " + std::string(kind) +
           " is only accepted with \"-Z unstable-options\" where unstable features are permitted (" + ENV_UNSTABLE +
           " set)";
}

std::string refused_unstable_option(OptionId id) {
    const OptionEntry& entry = option_entry(id);
    return only_with_unstable_options("--" + std::string(entry.long_name),
                                      entry.kind == OptionKind::Flag ? "flag" : "option");
}

Result<ColorChoice, std::string> color_choice(const std::string& value) {
    if (value == "auto") return ColorChoice::Auto;
    if (value == "always") return ColorChoice::Always;
    if (value == "never") return ColorChoice::Never;
    return Err("argument for --color must be auto, always, or never (was " + value + ")");
}

// The gated formats are recognised before they are refused, so json without permission is told
// what it needs, while an unknown name gets the list of accepted ones.
Result<ReportFormat, std::string> report_format(const std::string& value, bool unstable_allowed) {
    if (value == "pretty") return ReportFormat::Pretty;
    if (value == "terse") return ReportFormat::Terse;
    if (value == "json" || value == "junit") {
        if (!unstable_allowed) return Err(only_with_unstable_options(value, "format"));
        return value == "json" ? ReportFormat::Json : ReportFormat::Junit;
    }
    return Err("argument for --format must be pretty, terse, json or junit (was " + value + ")");
}

// The options that the arguments name, resolved step by step; the first failing step wins.
Result<RunOptions, std::string> resolve(const MatchedArguments& args) {
    RunOptions options;

    bool unstable_allowed = false;
    if (const auto value = args.value(Unstable)) {
        // Being set is enough: an empty value or "0" also permits unstable features, unlike the
        // variables read through switched_on_by.
        if (!environment_text(ENV_UNSTABLE)) {
            return Err("the option `Z` is only accepted where unstable features are permitted (" +
                       std::string(ENV_UNSTABLE) + " set)");
        }
        if (*value != "unstable-options") return Err(std::string("Unrecognized option to `Z`"));
        unstable_allowed = true;
    }

    // One of these without permission ends the parse, and the first in this list is the one named:
    // with both --fail-fast and --report-time given, the text speaks of --fail-fast.
    for (const OptionId flag : {ForceRunInProcess, ExcludeShouldPanic, FailFast, ReportTime, EnsureTime}) {
        if (args.given(flag) && !unstable_allowed) return Err(refused_unstable_option(flag));
    }
    options.force_in_process = args.given(ForceRunInProcess);
    options.exclude_must_panic = args.given(ExcludeShouldPanic);
    options.fail_fast = args.given(FailFast);

    // Either flag turns timing on, but only --ensure-time sets fail_on_excess. The limits are read
    // inside this branch, so a run without time reporting does not look at them here.
    if (args.given(ReportTime) || args.given(EnsureTime)) {
        TimeReporting reporting;
        reporting.fail_on_excess = args.given(EnsureTime);
        reporting.unit = read_time_limits(TestKind::Unit);
        reporting.integration = read_time_limits(TestKind::Integration);
        reporting.doc = read_time_limits(TestKind::Doc);
        options.time_reporting = reporting;
    }

    if (args.given(Shuffle) && !unstable_allowed) return Err(refused_unstable_option(Shuffle));
    // Without permission the argument is an error, but the variable is silently ignored, so one
    // left set in the environment does not stop a stable run.
    options.shuffle = args.given(Shuffle) || (unstable_allowed && switched_on_by(ENV_SHUFFLE));

    if (args.given(ShuffleSeed) && !unstable_allowed) return Err(refused_unstable_option(ShuffleSeed));
    // The argument wins over the variable, which is not even read when a seed is given.
    if (const auto value = args.value(ShuffleSeed)) {
        auto seed = parse_unsigned(*value);
        if (!seed) return Err("argument for --shuffle-seed must be a number (error: " + seed.error() + ")");
        options.shuffle_seed = *seed;
    } else if (unstable_allowed) {
        if (const auto variable = environment_text(ENV_SHUFFLE_SEED)) {
            const auto seed = parse_unsigned(*variable);
            if (!seed) panic(std::string(ENV_SHUFFLE_SEED) + " is `" + *variable + "`, should be a number.");
            options.shuffle_seed = *seed;
        }
    }

    options.exact_match = args.given(Exact);
    options.list_only = args.given(List);
    options.skip_filters = args.values(Skip);
    options.benchmark_mode = args.given(Bench);
    // Plain runs have tests only, --bench alone has benchmarks only, and --bench with --test has
    // both; --test by itself changes nothing.
    options.tests_enabled = !args.given(Bench) || args.given(Test);

    options.log_file = args.value(Logfile);

    if (args.given(IncludeIgnored) && args.given(Ignored)) {
        return Err(std::string("the options --include-ignored and --ignored are mutually exclusive"));
    }
    if (args.given(IncludeIgnored)) options.ignored_mode = IgnoredMode::IncludeIgnored;
    if (args.given(Ignored)) options.ignored_mode = IgnoredMode::OnlyIgnored;

    options.filters = args.free_arguments;
    // A build system's test filter is one more filter, as if given last; empty, it is none.
    if (auto only = environment_text(ENV_BUILD_SYSTEM_FILTER); only && !only->empty()) {
        options.filters.push_back(std::move(*only));
    }

    options.no_capture = args.given(NoCaptureHidden) || args.given(NoCapture) || switched_on_by(ENV_NOCAPTURE);

    if (const auto value = args.value(TestThreads)) {
        // Zero parses as a number, so it needs its own refusal below. The bound passed here is the
        // largest std::size_t, the type the count is cast to.
        auto count = parse_unsigned(*value, std::numeric_limits<std::size_t>::max());
        if (!count) return Err("argument for --test-threads must be a number > 0 (error: " + count.error() + ")");
        if (*count == 0) return Err(std::string("argument for --test-threads must not be 0"));
        options.thread_count = static_cast<std::size_t>(*count);
    }

    if (const auto value = args.value(Color)) {
        auto color = color_choice(*value);
        if (!color) return Err(std::move(color).error());
        options.color = *color;
    }

    // Quiet only picks the starting value, so an explicit --format wins: -q with --format=pretty
    // gives Pretty.
    options.format = args.given(Quiet) ? ReportFormat::Terse : ReportFormat::Pretty;
    if (const auto value = args.value(Format)) {
        auto format = report_format(*value, unstable_allowed);
        if (!format) return Err(std::move(format).error());
        options.format = *format;
    }

    options.show_output = args.given(ShowOutput);
    // Read (and judged) only for a run, like the thread count: a listing is never sharded.
    if (!options.list_only) options.shard = read_test_shard();
    return options;
}

}  // namespace

ParseOutcome parse_command_line(const std::vector<std::string>& args) {
    const std::span<const std::string> all(args);
    // subspan(1) on an empty span would be undefined, so an empty argument list is passed on as it
    // is.
    auto matched = match_arguments(all.empty() ? all : all.subspan(1));
    if (!matched) return CommandLineError{std::move(matched).error()};

    // Help comes before resolve, so --help with --color=purple shows the help screen; errors of
    // match_arguments still come first.
    if (matched->given(Help)) return HelpRequested{help_screen(args.empty() ? std::string_view("...") : args.front())};

    auto options = resolve(*matched);
    if (!options) return CommandLineError{std::move(options).error()};
    return std::move(options).value();
}

std::vector<std::string> command_line_warnings(const RunOptions& options) {
    std::vector<std::string> warnings;
    if (options.log_file) warnings.emplace_back("warning: `--logfile` is deprecated");
    return warnings;
}

}  // namespace tavu::test
