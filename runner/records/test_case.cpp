/*
 * Copies a constant-table entry into a TestCase whose strings are owned, so the descriptor no
 * longer depends on the table's views.
 */
#include "records/test_case.hpp"

namespace tavu::test {

TestCase to_test_case(const StaticTestCase& entry) {
    const StaticTestDescriptor& s = entry.descriptor;
    TestDescriptor d;
    d.name = std::string(s.name);
    d.ignore = s.ignore;
    if (s.ignore_message) d.ignore_message = std::string(*s.ignore_message);
    d.source_file = std::string(s.source_file);
    d.start_line = s.start_line;
    d.start_col = s.start_col;
    d.end_line = s.end_line;
    d.end_col = s.end_col;
    // The expected message is read only for YesWithMessage; with the other values it is ignored,
    // even if filled in.
    switch (s.should_panic) {
        case StaticTestDescriptor::ShouldPanic::No: d.panic_expectation = NotExpected{}; break;
        case StaticTestDescriptor::ShouldPanic::Yes: d.panic_expectation = Expected{}; break;
        case StaticTestDescriptor::ShouldPanic::YesWithMessage:
            d.panic_expectation = ExpectedWithMessage{std::string(s.expected_message)};
            break;
    }
    d.compile_fail = s.compile_fail;
    d.no_run = s.no_run;
    d.kind = s.kind;
    // The table's variant has two alternatives and TestBody six, so the visit rewraps the held
    // one.
    TestBody body = std::visit([](auto f) -> TestBody { return f; }, entry.body);
    return TestCase{std::move(d), std::move(body)};
}

}  // namespace tavu::test
