/*
 * Builds the run's console text in two ways: some functions return finished strings for the caller
 * to write, while the others send their text straight to the sink. Nothing is kept between calls,
 * so the order of the output is the order in which the caller makes them. The closing sections
 * read the counters and the filed tests from the run state or a list taken from it, and change
 * neither.
 */
#include "report/console_text.hpp"

#include <algorithm>
#include <variant>

#include "base/utf8.hpp"
#include "records/time_limits.hpp"

namespace tavu::test {
namespace {

// The word between name and dots, for tests that will run.
std::optional<std::string_view> mode_word(const TestDescriptor& descriptor) {
    // The first match wins: an ignored test gets no word even if it must panic, and "should panic"
    // hides both compile words.
    if (descriptor.ignore) return std::nullopt;
    if (requires_panic(descriptor.panic_expectation)) return "should panic";
    if (descriptor.compile_fail) return "compile fail";
    if (descriptor.no_run) return "compile";
    return std::nullopt;
}

}  // namespace

void write_colored(ConsoleSink& sink, std::string_view word, TermColor color) {
    sink.set_foreground(static_cast<int>(color));
    sink.write(word);
    // Without the reset, text written after the word would keep its colour on a terminal.
    sink.reset();
}

void write_name_line(ConsoleSink& sink, const TestDescriptor& descriptor, std::size_t name_width) {
    sink.write("test ");
    // An unpadded name (every test's) goes as it is, without a copy.
    if (descriptor.name_pad == NamePad::Unpadded) {
        sink.write(descriptor.name);
    } else {
        sink.write(pad_test_name(descriptor, name_width, descriptor.name_pad));
    }
    if (const auto mode = mode_word(descriptor)) {
        sink.write(" - ");
        sink.write(*mode);
    }
    // No line break here: the line stays open so that the outcome can follow the dots.
    sink.write(" ... ");
}

std::string run_start_text(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) {
    std::string text = "\nrunning " + std::to_string(test_count) + (test_count == 1 ? " test" : " tests");
    // Tests whether a seed is present, not its value, so a seed of 0 is printed too.
    if (shuffle_seed) text += " (shuffle seed: " + std::to_string(*shuffle_seed) + ")";
    text += '\n';
    return text;
}

std::string timeout_text(const TestDescriptor& descriptor) {
    return "test " + descriptor.name + " has been running for over " + std::to_string(LONG_RUNNING_WARNING_SECS) +
           " seconds\n";
}

std::string discovered_text(const TestDescriptor& descriptor, std::string_view kind) {
    std::string text = descriptor.name;
    text += ": ";
    text += kind;
    text += '\n';
    return text;
}

std::string counted(std::uint64_t count, std::string_view singular) {
    std::string text = std::to_string(count) + " ";
    text += singular;
    if (count != 1) text += 's';
    return text;
}

void write_results_section(ConsoleSink& sink, std::string_view title, const std::vector<ReportedTest>& tests) {
    std::string header = "\n";
    header.append(title).append(":\n");
    sink.write(header);
    // The outputs go out piece by piece as they are held: they may be large.
    bool any_output = false;
    for (const ReportedTest& test : tests) {
        // A test without output gets no block here but is still named in the list below.
        if (test.captured_output.empty()) continue;
        // The blank line comes once, ahead of the first block, and not at all when no test has
        // output.
        if (!any_output) sink.write("\n");
        any_output = true;
        sink.write("---- " + test.descriptor.name + " stdout ----\n");
        test.captured_output.for_each_text_piece([&](std::string_view piece) { sink.write(utf8_lossy(piece)); });
        sink.write("\n");
    }
    // Views into the descriptors in `tests`: sorting them copies no name and leaves `tests` in its
    // own order.
    std::vector<std::string_view> names;
    names.reserve(tests.size());
    for (const ReportedTest& test : tests) names.push_back(test.descriptor.name);
    std::sort(names.begin(), names.end());  // string_view compares bytes as unsigned chars
    std::string text = header;
    for (const std::string_view name : names) {
        text += "    ";
        text += name;
        text += '\n';
    }
    sink.write(text);
}

void write_run_summary(ConsoleSink& sink, const ConsoleRunState& state) {
    sink.write("\ntest result: ");
    // Only the failed count decides: a run of 0 tests, or one with every test ignored, is "ok".
    const bool ok = state.failed == 0;
    write_colored(sink, ok ? "ok" : "FAILED", ok ? TermColor::Green : TermColor::Red);
    std::string counts = ". " + std::to_string(state.passed) + " passed; " + std::to_string(state.failed) +
                         " failed; " + std::to_string(state.ignored) + " ignored; " + std::to_string(state.measured) +
                         " measured; " + std::to_string(state.filtered_out) + " filtered out";
    if (state.run_time) counts += "; finished in " + to_string(*state.run_time);
    counts += "\n\n";
    sink.write(counts);
}

void write_flaky_tests(ConsoleSink& sink, const ConsoleRunState& state) {
    // Returning early also keeps the closing blank line out of a run without flaky tests.
    if (state.flaky_tests.empty()) return;
    std::string text;
    for (const FlakyTest& flaky : state.flaky_tests) {
        text += "flaky test " + flaky.descriptor.name + ": passed on attempt " + std::to_string(flaky.attempts) + "\n";
    }
    text += '\n';
    sink.write(text);
}

}  // namespace tavu::test
