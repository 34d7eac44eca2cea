// Fuzz target (main-like: libFuzzer calls it for each input): the command line. The first byte sets
// the unstable-gate and no-capture variables; the rest, split at NUL bytes, are the arguments after
// the program name. An error must be one of the parser's own texts; options must come back the same
// when written out again as a plain command line, and a filter put first must only add itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz/support/property.hpp"
#include "options/command_line.hpp"
#include "options/environment.hpp"

namespace {

using tavu::fuzz::expect;
using namespace tavu::test;

// Unset, empty, switched on, not valid text.
constexpr const char* UNSTABLE_VALUES[] = {nullptr, "", "1", "\xff"};
// Unset, off, on, empty (which is on).
constexpr const char* NO_CAPTURE_VALUES[] = {nullptr, "0", "1", ""};

// Matched as prefixes, since the rest of a message can quote the input. A new kind of parser error
// needs an entry here, or the fuzz target reports it as unknown.
constexpr std::string_view ERROR_FORMS[] = {
    "Unrecognized option: '",
    "Option '",
    "Argument to option '",
    "the \"",
    "the option `Z`",
    "Unrecognized option to `Z`",
    "the options --include-ignored and --ignored are mutually exclusive",
    "argument for --",
};

// Null removes the variable. Both outcomes replace what the previous input left, since all inputs
// run in one process.
void set_variable(const char* name, const char* value) {
    if (value != nullptr) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

// Puts a NUL after each argument, so that boundaries stay visible: "fuzz" and "a b" give "fuzz\0a
// b\0". The program name is included.
std::string shown(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) text += arg + '\0';
    return text;
}

// Has to cover each gated option that written_out() can write; one left out would be written
// without -Zunstable-options and could be refused on the second parse. The seed counts by being
// present, so a seed of 0 counts too.
bool needs_unstable_options(const RunOptions& o) {
    return o.exclude_must_panic || o.force_in_process || o.fail_fast || o.shuffle || o.shuffle_seed ||
           o.time_reporting || o.format == ReportFormat::Json || o.format == ReportFormat::Junit;
}

std::string_view format_name(ReportFormat format) {
    switch (format) {
        case ReportFormat::Pretty: return "pretty";
        case ReportFormat::Terse: return "terse";
        case ReportFormat::Json: return "json";
        case ReportFormat::Junit: return "junit";
    }
    // Reached only by a value outside the cases above. A format missing from the switch would be
    // written as "pretty", and the round trip would then come back with different options.
    return "pretty";
}

std::string_view color_name(ColorChoice color) {
    switch (color) {
        case ColorChoice::Auto: return "auto";
        case ColorChoice::Always: return "always";
        case ColorChoice::Never: return "never";
    }
    return "auto";
}

// `o` as a command line in one spelling per option: long names, attached values, filters after "--".
std::vector<std::string> written_out(const RunOptions& o) {
    std::vector<std::string> args{"fuzz"};
    if (needs_unstable_options(o)) args.push_back("-Zunstable-options");
    // One field holds the mode, so at most one of the two flags is written; the parser refuses
    // them together.
    switch (o.ignored_mode) {
        case IgnoredMode::RespectIgnore: break;
        case IgnoredMode::IncludeIgnored: args.push_back("--include-ignored"); break;
        case IgnoredMode::OnlyIgnored: args.push_back("--ignored"); break;
    }
    if (o.force_in_process) args.push_back("--force-run-in-process");
    if (o.exclude_must_panic) args.push_back("--exclude-should-panic");
    if (o.benchmark_mode) args.push_back("--bench");
    // Without --bench nothing is written for tests_enabled, so the parser has to arrive at the
    // same value unaided.
    if (o.benchmark_mode && o.tests_enabled) args.push_back("--test");
    if (o.list_only) args.push_back("--list");
    if (o.fail_fast) args.push_back("--fail-fast");
    // The "=" keeps the value in the same argument, so a file named "--list" cannot be taken for
    // an option.
    if (o.log_file) args.push_back("--logfile=" + *o.log_file);
    if (o.no_capture) args.push_back("--no-capture");
    if (o.thread_count) args.push_back("--test-threads=" + std::to_string(*o.thread_count));
    for (const std::string& skip : o.skip_filters) args.push_back("--skip=" + skip);
    if (o.exact_match) args.push_back("--exact");
    // Colour and format are written even when they hold the default, so naming a default must give
    // the same options as leaving it out.
    args.push_back("--color=" + std::string(color_name(o.color)));
    args.push_back("--format=" + std::string(format_name(o.format)));
    if (o.show_output) args.push_back("--show-output");
    if (o.time_reporting) args.push_back(o.time_reporting->fail_on_excess ? "--ensure-time" : "--report-time");
    if (o.shuffle) args.push_back("--shuffle");
    if (o.shuffle_seed) args.push_back("--shuffle-seed=" + std::to_string(*o.shuffle_seed));
    // Written even when there are no filters. After it, a filter such as "--list" stays a filter.
    args.push_back("--");
    args.insert(args.end(), o.filters.begin(), o.filters.end());
    return args;
}

}  // namespace

// libFuzzer calls this once, before the first input. Once is enough, as the target does not set
// these variables again.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Variables the input does not drive stay unset: a malformed one ends the process by design.
    for (const char* name : {ENV_SHUFFLE, ENV_SHUFFLE_SEED, ENV_TIME_UNIT, ENV_TIME_INTEGRATION, ENV_TIME_DOC}) {
        ::unsetenv(name);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Bits 0 and 1 choose the first variable, bits 2 and 3 the second, and the upper four are
    // ignored. The byte 0x06 gives index 2 and then index 1, so "1" and "0".
    set_variable(ENV_UNSTABLE, UNSTABLE_VALUES[data[0] & 3]);
    set_variable(ENV_NOCAPTURE, NO_CAPTURE_VALUES[(data[0] >> 2) & 3]);
    std::vector<std::string> args{"fuzz"};
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Without this check an input of one byte would yield one empty argument instead of none.
    if (!rest.empty()) {
        for (std::size_t start = 0;;) {
            const std::size_t end = rest.find('\0', start);
            // For the last piece `end` is npos, and substr cuts the oversized count to what is
            // left. "a\0b" gives "a" and "b"; "a\0" gives "a" and an empty argument.
            args.emplace_back(rest.substr(start, end - start));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }

    const ParseOutcome outcome = parse_command_line(args);
    std::vector<std::string> with_filter = args;
    // Goes in at index 1, behind the program name and ahead of whatever the input supplied.
    with_filter.insert(with_filter.begin() + 1, "first");
    const ParseOutcome outcome_with_filter = parse_command_line(with_filter);

    if (const auto* error = std::get_if<CommandLineError>(&outcome)) {
        bool known = false;
        for (const std::string_view form : ERROR_FORMS) known = known || error->text.starts_with(form);
        expect(known, "an error is one of the parser's texts", {{"arguments", shown(args)}, {"error", error->text}});
        expect(outcome_with_filter == outcome, "a filter put first changes no error",
               {{"arguments", shown(args)}, {"error", error->text}});
        return 0;
    }
    if (std::holds_alternative<HelpRequested>(outcome)) {
        expect(outcome_with_filter == outcome, "a filter put first still shows help", {{"arguments", shown(args)}});
        return 0;
    }
    // Errors and help have returned by now, so options are what remains; std::get would throw on
    // any further kind of outcome.
    const RunOptions& options = std::get<RunOptions>(outcome);
    const auto* options_with_filter = std::get_if<RunOptions>(&outcome_with_filter);
    // The dereference below relies on expect() not returning when its condition is false. The same
    // holds for reparsed_options further down.
    expect(options_with_filter != nullptr, "a filter put first keeps the options valid", {{"arguments", shown(args)}});
    RunOptions expected_with_filter = options;
    // Order counts: filters {a, b} must become {first, a, b}.
    expected_with_filter.filters.insert(expected_with_filter.filters.begin(), "first");
    expect(*options_with_filter == expected_with_filter, "a filter put first only adds itself",
           {{"arguments", shown(args)}});

    const std::vector<std::string> again = written_out(options);
    // The environment has not changed since the first parse, so a difference comes from the
    // arguments alone.
    const ParseOutcome reparsed = parse_command_line(again);
    const auto* reparsed_options = std::get_if<RunOptions>(&reparsed);
    const auto* reparse_error = std::get_if<CommandLineError>(&reparsed);
    expect(reparsed_options != nullptr, "options written out parse again",
           {{"arguments", shown(args)},
            {"written out", shown(again)},
            {"error", reparse_error ? reparse_error->text : ""}});
    // Options are compared rather than argument texts, because the input may have used another
    // spelling or order than written_out() does.
    expect(*reparsed_options == options, "options written out parse to the same options",
           {{"arguments", shown(args)}, {"written out", shown(again)}});
    return 0;
}
