/*
 * Builds the help text from the option table. help_screen joins render_usage and the fixed
 * explanation; render_usage makes a block for each option that is not hidden, and option_block
 * sets its names on the left and the rows from wrap_description on the right. Widths are counted
 * in bytes, so text outside ASCII would not line up. The splitting helpers return views into their
 * argument, which must outlive them.
 */
#include "options/help_screen.hpp"

#include <algorithm>

#include "options/option_table.hpp"

namespace tavu::test {
namespace {

// Printed byte for byte, unlike the option descriptions, which are re-flowed: the line breaks and
// indentation here are what the user sees.
constexpr std::string_view EXPLANATION =
    R"(The FILTER string is tested against the name of all tests, and only those
tests whose names contain the filter are run. Multiple filter strings may
be passed, which will run all tests matching any of the filters.

By default, all tests are run in parallel. This can be altered with the
--test-threads flag when running tests (set it to 1).

By default, the tests are run in alphabetical order. Use --shuffle to run
the tests in random order. Pass the generated "shuffle seed" to
--shuffle-seed to run the tests in the same order again. Note that
--shuffle and --shuffle-seed do not affect whether the tests are run in
parallel.

All tests have their standard output and standard error captured by default.
This can be overridden with the --no-capture flag to a value other than "0".
Logging is not captured by default.

Test Attributes:

    TAVU_TEST(name)         - Declares a test function. The function takes no
                              arguments.
    TAVU_BENCH(name, bench) - Declares a benchmark function. The function takes
                              one argument, the tavu::test::BenchContext& named
                              bench.
    should_panic            - Given to a TAVU_TEST, the test passes only if its
                              code panics. A text may be given that the panic
                              message must contain: should_panic("foo").
    ignore                  - Given to a TAVU_TEST, the test is skipped during
                              normal runs; ignore("reason") also says why.
                              Running with --ignored or --include-ignored runs
                              these tests.
)";

// Defined for every char value, whereas std::isspace must not be given a negative one, and
// independent of the locale.
constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (true) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A carriage return is dropped only where a line feed follows it; the last piece keeps its
        // own.
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) return lines;
        text.remove_prefix(end + 1);
    }
}

std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && is_space(line[at])) ++at;
        const std::size_t start = at;
        while (at < line.size() && !is_space(line[at])) ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

bool any_option_has_short_name() {
    const auto& table = option_table();
    return std::any_of(table.begin(), table.end(), [](const OptionEntry& entry) { return entry.short_name != '\0'; });
}

std::string option_block(const OptionEntry& entry, bool short_column) {
    std::string block = "    ";
    if (entry.short_name != '\0') {
        block += '-';
        block += entry.short_name;
        block += entry.long_name.empty() ? " " : ", ";
    } else if (short_column) {
        // Four blanks stand in for the width of "-h, ", so that long names line up whether or not
        // an option has a short one.
        block += "    ";
    }
    if (!entry.long_name.empty()) {
        block += "--";
        block += entry.long_name;
        block += ' ';
    }
    if (entry.kind != OptionKind::Flag) block += entry.hint;
    const std::string indent(HELP_DESCRIPTION_COLUMN, ' ');
    // For --help the left part is 15 bytes and is padded to 24; for --include-ignored it comes to
    // 26, so the description starts on the next line. Exactly 24 also breaks, or a hint would
    // touch the description.
    if (block.size() < HELP_DESCRIPTION_COLUMN) {
        block.resize(HELP_DESCRIPTION_COLUMN, ' ');
    } else {
        block += '\n';
        block += indent;
    }
    const std::vector<std::string> rows = wrap_description(entry.description);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            block += '\n';
            block += indent;
        }
        block += rows[i];
    }
    return block;
}

}  // namespace

std::vector<std::string> wrap_description(std::string_view description) {
    std::vector<std::string> rows;
    for (const std::string_view line : split_lines(trim(description))) {
        std::string row;
        for (const std::string_view word : split_words(line)) {
            // The 1 is the joining blank: a row of 50 bytes takes a word of 3, making 54, but not
            // one of 4. An empty row takes a word of whatever length, so no empty row is stored.
            if (!row.empty() && row.size() + 1 + word.size() > HELP_DESCRIPTION_WIDTH) {
                rows.push_back(std::move(row));
                // A moved-from string has an unspecified value, so it is emptied before reuse.
                row.clear();
            }
            if (!row.empty()) row += ' ';
            row += word;
        }
        // Blank lines have no words and so leave no row.
        if (!row.empty()) rows.push_back(std::move(row));
    }
    return rows;
}

std::string render_usage(std::string_view program_name) {
    std::string text = "Usage: " + std::string(program_name) + " [OPTIONS] [FILTERS...]\n\nOptions:\n";
    const bool short_column = any_option_has_short_name();
    for (const OptionEntry& entry : option_table()) {
        if (entry.hidden) continue;
        text += option_block(entry, short_column);
        text += '\n';
    }
    return text;
}

std::string help_screen(std::string_view program_name) {
    return render_usage(program_name) + "\n\n" + std::string(EXPLANATION);
}

}  // namespace tavu::test
