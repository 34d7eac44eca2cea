// A suite of many kinds of tests, run through every report format by the golden tests.
// Its output must not depend on timing: times are masked, and tests here never race.
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include <tavu/test.hpp>
// Hand-built cases beside the declared ones: the records of a test case.
#include "records/test_case.hpp"

TAVU_TEST(passes) {}

TAVU_TEST(prints_and_passes) { std::cout << "printed by a passing test" << std::endl; }

TAVU_TEST(prints_through_every_facility) {
    std::printf("printf line\n");
    std::puts("puts line");
    std::fprintf(stderr, "stderr line\n");
    std::cout << "cout line\n";
    std::cerr << "cerr line\n";
    std::clog << "clog line\n";
    // Joined at once, so the thread's line is written before the panic and its place in the output
    // is fixed.
    std::thread([] { std::cout << "line from a spawned thread\n"; }).join();
    TAVU_PANIC("failing so the captured output is shown");
}

// The message becomes "expected 3 but got 2".
TAVU_TEST(fails_with_formatted_panic) { TAVU_ASSERT(1 + 1 == 3, "expected {} but got {}", 3, 1 + 1); }

TAVU_TEST(throws_standard_exception) { throw std::runtime_error("disk on fire"); }

// An int has no what() and is not caught by a handler for std::exception.
TAVU_TEST(throws_non_text_value) { throw 42; }

TAVU_TEST(must_panic_and_does, should_panic) { TAVU_PANIC("boom"); }

// The expected text is just a part of the message, "arithmetic overflow in add".
TAVU_TEST(must_panic_with_text_and_does, should_panic("overflow")) { TAVU_PANIC("arithmetic overflow in add"); }

// It does panic, but "division by zero" lacks the expected "overflow".
TAVU_TEST(must_panic_with_other_text, should_panic("overflow")) { TAVU_PANIC("division by zero"); }

TAVU_TEST(must_panic_but_returns, should_panic) {}

TAVU_TEST(ignored_without_reason, ignore) {}

TAVU_TEST(ignored_with_reason, ignore("needs a second K7Q5")) {}

// The line breaks and the tab show how each report lays out or escapes a message of several lines.
TAVU_TEST(multi_line_message) { TAVU_PANIC("first line\nsecond line\n\tthird, indented"); }

namespace parser {
TAVU_TEST(accepts_empty_input) {}
TAVU_TEST(rejects_truncated_header, should_panic("truncated")) { TAVU_PANIC("truncated header at byte 3"); }
}  // namespace parser

TAVU_TEST(integration_flow, integration_test) { std::cout << "integration step\n"; }

TAVU_BENCH(sum_of_squares, bench) {
    bench.iter([] {
        unsigned long sum = 0;
        for (unsigned long i = 0; i < 100; ++i) sum += i * i;
        // Returning the sum, 328350, hands the loop's result to iter instead of dropping it.
        return sum;
    });
}

TAVU_BENCH(copies_a_kilobyte, bench) {
    // Static arrays start zeroed and stay off the stack; the lambda can use them without a
    // capture.
    static char from[1024], to[1024];
    // Declares 1024 bytes, the amount one call of the lambda below copies. Keep it in step with
    // the array size.
    bench.set_bytes(sizeof from);
    bench.iter([] {
        std::copy(std::begin(from), std::end(from), std::begin(to));
        return to[0];
    });
}

namespace {

using namespace tavu::test;

// Cases whose names or bodies a declaration macro cannot express.
TestCase closure_case(std::string name, TestKind kind, std::function<BodyResult()> body) {
    TestDescriptor d;
    d.name = std::move(name);
    d.kind = kind;
    // A fixed place shared by these cases, so editing this file does not shift their locations in
    // the golden texts.
    d.source_file = "runner/tests/fixture_suite/fixture_suite.cpp";
    d.start_line = d.end_line = 1;
    d.start_col = 1;
    d.end_col = 2;
    return TestCase{std::move(d), TestClosure{std::move(body)}};
}

}  // namespace

int main() {
    // Works on a list of its own: the hand-built cases are appended after the declared ones, and
    // the whole is moved into the run.
    std::vector<TestCase> tests = registered_tests();
    tests.push_back(
        closure_case("returns_failure_text", TestKind::Unit, [] { return BodyResult::failure("the value was 7"); }));
    // Quotes, backslashes and control characters need escaping in JSON, and XML 1.0 cannot carry
    // the escape character even as a reference. The accented letters are valid UTF-8.
    tests.push_back(closure_case("name with \"quotes\", \\backslash\\, \ttab, \x1b[31mescape and \xc3\xa9t\xc3\xa9",
                                 TestKind::Unit, [] { return BodyResult::success(); }));
    tests.push_back(closure_case("prints_invalid_utf8", TestKind::Unit, [] {
        // The bytes 0xff and 0xfe never occur in valid UTF-8. The failure returned next gives the
        // reports cause to show this output.
        std::fputs("bytes: \xff\xfe end\n", stdout);
        return BodyResult::failure("printed invalid UTF-8");
    }));
    // The spaces, dots and parentheses could not be part of an identifier, which a declared test's
    // name has to be.
    tests.push_back(
        closure_case("runner/declare.hpp - TAVU_TEST (line 12)", TestKind::Doc, [] { return BodyResult::success(); }));
    tests.push_back(closure_case("unclassified_case", TestKind::Unclassified, [] { return BodyResult::success(); }));
    run_tests(std::move(tests));
}
