// Panics caught at a test's boundary: the payload handed back and the report left in the captured output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture.hpp"
#include "capture/test_context.hpp"
#include "capture/thread_identity.hpp"
#include "failure/panic.hpp"
#include "failure/panic_boundary.hpp"
#include "runner/tests/support/output_patterns.hpp"

namespace tavu::test {
namespace {

// Reports in these tests are compared without backtraces, whatever the developer's environment says.
const bool backtraces_off = [] { return ::unsetenv("TAVU_BACKTRACE") == 0; }();

constexpr std::string_view ENABLE_BACKTRACE_NOTE =
    "note: run with `TAVU_BACKTRACE=1` environment variable to display a backtrace\n";
constexpr std::string_view OPAQUE_MESSAGE = "opaque panic payload (not text)";
const SourceLocation BOUNDARY{"suite/table.cpp", 7, 3};

struct BoundaryRun {
    std::optional<PanicPayload> payload;
    std::string captured;
};

// Runs `body` at a boundary on a worker named like a test, with its output captured. The note that
// only the first report of the process carries is taken out (its rule is tested in a fresh process).
BoundaryRun run_at_boundary(const std::function<BodyResult()>& body) {
    BoundaryRun run;
    std::thread worker([&] {
        set_current_thread_name("suite::case");
        auto buffer = std::make_shared<CaptureBuffer>();
        set_capture_target(buffer);
        run.payload = call_at_boundary(body, BOUNDARY);
        take_capture_target();
        run.captured = testing::with_masked_thread_ids(buffer->take().to_string());
    });
    worker.join();
    if (const auto note = run.captured.find(ENABLE_BACKTRACE_NOTE); note != std::string::npos) {
        run.captured.erase(note, ENABLE_BACKTRACE_NOTE.size());
    }
    return run;
}

std::string report(std::string_view location, std::string_view message) {
    return format("\nthread 'suite::case' ({tid}) panicked at {}:\n{}\n", location, message);
}

// The report of a panic raised in this file at `line`:`column`.
std::string report_at(int line, int column, std::string_view message) {
    return report(format("runner/tests/failure/panic_boundary_test.cpp:{}:{}", line, column), message);
}

struct TextCase {
    const char* name;
    std::function<BodyResult()> body;
    std::optional<std::string> payload;  // the text payload, none when the body succeeded
    std::string captured;
};

class TextOutcome : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextOutcome, GivesPayloadAndReport) {
    const BoundaryRun run = run_at_boundary(GetParam().body);
    if (GetParam().payload) {
        ASSERT_TRUE(run.payload.has_value());
        ASSERT_TRUE(std::holds_alternative<std::string>(*run.payload));
        EXPECT_EQ(std::get<std::string>(*run.payload), *GetParam().payload);
    } else {
        EXPECT_FALSE(run.payload.has_value());
    }
    EXPECT_EQ(run.captured, GetParam().captured);
}

// Outside any macro call: a location inside a macro argument is the outer macro's. The columns are
// where the lines stand, so the formatter leaves them.
// clang-format off
const TextCase TEXT_CASES[] = {
        TextCase{"success", [] { return BodyResult::success(); }, std::nullopt, ""},
        // A returned failure counts as a panic with its text, but nothing raised it: no report.
        TextCase{"returned_failure", [] { return BodyResult::failure("went wrong"); }, "went wrong", ""},
        TextCase{"panic_macro_at_macro_name_column",
                 [] { TAVU_PANIC("boom {} of {}", 1, "two"); return BodyResult::success(); },
                 "boom 1 of two", report_at(__LINE__ - 1, 23, "boom 1 of two")},
        TextCase{"panic_call_at_parenthesis_column",
                 [] { panic("plain"); return BodyResult::success(); },
                 "plain", report_at(__LINE__ - 1, 28, "plain")},
        TextCase{"assert_without_message",
                 [] { TAVU_ASSERT(1 + 1 == 3); return BodyResult::success(); },
                 "assertion failed: 1 + 1 == 3", report_at(__LINE__ - 1, 23, "assertion failed: 1 + 1 == 3")},
        TextCase{"assert_with_message",
                 [] { TAVU_ASSERT(2 < 1, "{} is not below {}", 2, 1); return BodyResult::success(); },
                 "2 is not below 1", report_at(__LINE__ - 1, 23, "2 is not below 1")},
        TextCase{"multi_line_message",
                 [] { TAVU_PANIC("first line\nsecond line\n\nlast"); return BodyResult::success(); },
                 "first line\nsecond line\n\nlast", report_at(__LINE__ - 1, 23, "first line\nsecond line\n\nlast")},
        TextCase{"message_longer_than_the_header_buffer",
                 [] { TAVU_PANIC("{}|{}", std::string(600, 'x'), "end"); return BodyResult::success(); },
                 std::string(600, 'x') + "|end", report_at(__LINE__ - 1, 23, std::string(600, 'x') + "|end")},
        // Exceptions that did not come from a panic are reported where the boundary caught them.
        TextCase{"standard_exception_gives_its_what_text",
                 [] { throw std::runtime_error("bad state"); return BodyResult::success(); },
                 "bad state", report("suite/table.cpp:7:3", "bad state")},
        // C++ programmers throw messages as bare text too.
        TextCase{"thrown_string_literal_is_text",
                 [] { throw "disk on fire"; return BodyResult::success(); },
                 "disk on fire", report("suite/table.cpp:7:3", "disk on fire")},
        TextCase{"thrown_std_string_is_text",
                 [] { throw std::string("line\nbreak"); return BodyResult::success(); },
                 "line\nbreak", report("suite/table.cpp:7:3", "line\nbreak")},
};
// clang-format on

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Boundary, TextOutcome, ::testing::ValuesIn(TEXT_CASES),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(Boundary, NonTextExceptionGivesOpaquePayloadHoldingTheException) {
    const BoundaryRun run = run_at_boundary([]() -> BodyResult { throw 42; });
    ASSERT_TRUE(run.payload.has_value());
    const auto* opaque = std::get_if<OpaquePayload>(&*run.payload);
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(opaque->type_name, "int");
    const auto* exception = opaque_value<std::exception_ptr>(*opaque);
    ASSERT_NE(exception, nullptr);
    try {
        std::rethrow_exception(*exception);
    } catch (int value) {
        EXPECT_EQ(value, 42);
    }
    EXPECT_EQ(run.captured, report("suite/table.cpp:7:3", OPAQUE_MESSAGE));
}

TEST(Boundary, PanicWithValueGivesOpaquePayloadHoldingTheValue) {
    int line = 0;
    const BoundaryRun run = run_at_boundary([&] {
        line = __LINE__ + 1;
        panic_any(std::vector<int>{4, 5});
        return BodyResult::success();
    });
    ASSERT_TRUE(run.payload.has_value());
    const auto* opaque = std::get_if<OpaquePayload>(&*run.payload);
    ASSERT_NE(opaque, nullptr);
    // As each standard library spells it (tavu/base/standard_library.hpp).
    EXPECT_THAT(opaque->type_name, ::testing::AnyOf("std::vector<int, std::allocator<int> >",
                                                    "std::__1::vector<int, std::__1::allocator<int>>"));
    const auto* value = opaque_value<std::vector<int>>(*opaque);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, (std::vector<int>{4, 5}));
    EXPECT_EQ(run.captured, report_at(line, 18, OPAQUE_MESSAGE));
}

TEST(Boundary, TextValueGivenToPanicWithValueIsATextPanic) {
    const BoundaryRun run = run_at_boundary([] {
        panic_any("as text");
        return BodyResult::success();
    });
    ASSERT_TRUE(run.payload.has_value());
    EXPECT_EQ(std::get<std::string>(*run.payload), "as text");
}

TEST(Boundary, BodiesReturningNothingAndFunctionPointersAreCalled) {
    int calls = 0;
    EXPECT_FALSE(call_at_boundary([&] { ++calls; }, BOUNDARY).has_value());
    const TestFn function = [] { return BodyResult::failure("from pointer"); };
    const auto payload = call_at_boundary(function, BOUNDARY);
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(std::get<std::string>(*payload), "from pointer");
}

TEST(Assert, BuildsNoMessageWhenTheConditionHolds) {
    int message_builds = 0;
    const auto counted = [&] { return ++message_builds; };
    TAVU_ASSERT(true, "{}", counted());
    TAVU_ASSERT(1 == 1);
    EXPECT_EQ(message_builds, 0);
}

struct FormatCase {
    std::string actual;
    std::string expected;
};

TEST(Format, FillsPlaceholdersInOrder) {
    const FormatCase cases[] = {
        {format("plain"), "plain"},
        {format(""), ""},
        {format("{} and {}", 1, "two"), "1 and two"},
        {format("{}{}", 'a', 2.5), "a2.5"},
        {format("[{}]", std::string_view("view")), "[view]"},
        {format("left {} open", std::string("string")), "left string open"},
        {format("{} {}", 1), "1 {}"},       // a placeholder without argument stays
        {format("{}", 1, 2), "1"},          // an argument without placeholder is dropped
        {format("{ } {x}", 1), "{ } {x}"},  // only "{}" is a placeholder
        {format("{}", "{}"), "{}"},         // arguments are not scanned again
    };
    for (const FormatCase& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(DemangledTypeName, IsReadable) {
    EXPECT_EQ(demangled_type_name(typeid(int)), "int");
    EXPECT_EQ(demangled_type_name(typeid(SourceLocation)), "tavu::test::SourceLocation");
}

}  // namespace
}  // namespace tavu::test
