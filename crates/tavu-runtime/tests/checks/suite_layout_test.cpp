// The test table names the hardware test's span (5:4 to 5:52), and its two panics are reported at
// 8:10 and 9:5. Those numbers are positions in hardware_e2e.cpp, so an added line or a renamed
// helper would make the reports lie; these checks catch that.
#include <source_location>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crates/tavu-runtime/tests/checks/process_fixtures.hpp"

namespace tavu::test {
namespace {

std::vector<std::string> suite_source_lines() {
    const std::string text = checks::read_file(TAVU_SOURCE_DIR "/crates/tavu-runtime/tests/hardware_e2e.cpp");
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The text of line `line` from column `column` (both counted from 1) for `length` bytes.
std::string at(const std::vector<std::string>& lines, std::size_t line, std::size_t column, std::size_t length) {
    if (line > lines.size() || column > lines[line - 1].size()) return "<beyond the end of the file>";
    return lines[line - 1].substr(column - 1, length);
}

TEST(SuiteLayout, TestNameSpansLineFiveFromColumnFourToFiftyTwo) {
    const auto lines = suite_source_lines();
    EXPECT_EQ(at(lines, 5, 1, 52), "   generated_compute_exchange_graph_runs_end_to_end(");
}

// Line 8 raises the launch failure through check(), located at its opening parenthesis; line 9
// raises the status failure through TAVU_ASSERT, located where the macro's name starts.
TEST(SuiteLayout, PanicSitesStandAtLineEightColumnTenAndLineNineColumnFive) {
    const auto lines = suite_source_lines();
    EXPECT_EQ(at(lines, 8, 5, 6), "check(");
    const std::string launch_arguments = "(wait_status, \"launch single-threaded K7Q5 test runner\")";
    EXPECT_EQ(at(lines, 8, 10, launch_arguments.size()), launch_arguments);
    EXPECT_EQ(at(lines, 9, 5, 12), "TAVU_ASSERT(");
    EXPECT_NE(lines.at(8).find("\"K7Q5 test runner failed with {}\""), std::string::npos) << lines.at(8);
}

// The layout above relies on how this compiler places std::source_location::current(): for a
// defaulted argument at the call's opening parenthesis, inside a macro where the macro's name starts.
std::source_location located_call(std::source_location location = std::source_location::current()) {
    return location;
}
#define LOCATED_MACRO() std::source_location::current()

TEST(SuiteLayout, CompilerPlacesSourceLocationsWhereTheLayoutExpects) {
    const std::source_location call = located_call();
    const std::source_location macro = LOCATED_MACRO();
    const unsigned call_line = std::source_location::current().line() - 2;
    EXPECT_EQ(call.line(), call_line);
    EXPECT_EQ(call.column(), 51u);  // the "(" after located_call
    EXPECT_EQ(macro.line(), call_line + 1);
    EXPECT_EQ(macro.column(), 40u);  // the "L" of LOCATED_MACRO
}

}  // namespace
}  // namespace tavu::test
