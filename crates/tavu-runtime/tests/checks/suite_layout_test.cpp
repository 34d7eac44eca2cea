// The test table names the hardware test's span (5:4 to 5:52), and its two panics are reported at
// 8:10 and 9:5. Those numbers are positions in hardware_e2e.cpp, so an added line or a renamed
// helper would make the reports lie; these checks catch that.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture/capture.hpp"
#include "capture/test_context.hpp"
#include "crates/tavu-runtime/tests/support/io_check.hpp"
#include "failure/panic.hpp"
#include "failure/panic_boundary.hpp"
#include "runner/tests/support/temp_directory.hpp"

namespace tavu::test {
namespace {

std::vector<std::string> suite_source_lines() {
    const std::string text = read_file(TAVU_SOURCE_DIR "/crates/tavu-runtime/tests/hardware_e2e.cpp");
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

// Where a panic raised by `raise` is located. Its report goes to a capture buffer, not the terminal.
SourceLocation raised_at(const std::function<void()>& raise) {
    set_capture_target(std::make_shared<CaptureBuffer>());
    SourceLocation location;
    try {
        raise();
    } catch (const PanicException& panic) {
        location = panic.location();
    }
    (void)take_capture_target();
    return location;
}

// The layout above relies on where panics are located: a call of check() at its opening
// parenthesis, TAVU_ASSERT where the macro's name starts.
TEST(SuiteLayout, PanicsAreLocatedWhereTheLayoutExpects) {
    const Result<int, IoError> failed = Err(IoError::of_kind(IoErrorKind::NotFound));
    const auto line = static_cast<std::uint32_t>(__LINE__);
    const SourceLocation call = raised_at([&] { check(failed, "launch"); });
    const SourceLocation macro = raised_at([] { TAVU_ASSERT(false); });
    EXPECT_EQ(call.line, line + 1);
    EXPECT_EQ(call.column, 54u);  // the "(" after check
    EXPECT_EQ(macro.line, line + 2);
    EXPECT_EQ(macro.column, 49u);  // the "T" of TAVU_ASSERT
}

}  // namespace
}  // namespace tavu::test
