/*
 * Declares a handful of tests and one benchmark through the declaration macros, then checks what
 * the registry holds for them. registered_tests() hands out the records, declared_in_this_file()
 * narrows them to this path, and the names, spans, kinds and attributes are compared with
 * descriptors written by hand. Spans are counted from ANCHOR, so adding or removing a line between
 * it and the last declaration means changing the offsets passed to expected(). How a qualified
 * name is derived is checked directly on sample signatures, and the static assertions at the end
 * pin down which attribute lists are accepted.
 */
#include "authoring/declare.hpp"

#include <gtest/gtest.h>

#include "authoring/registry.hpp"
#include "records/test_case.hpp"
#include "runner/tests/support/record_printing.hpp"

#include <algorithm>
#include <exception>
#include <tuple>
#include <utility>

namespace {

// Anything the user's scope calls `ignore` must not clash with the attribute of that name.
using std::ignore;

// Lives as long as the process, so a check has to compare it with an earlier reading, not with a
// fixed number.
int body_runs = 0;
// Has to equal the source_file text in the descriptors exactly, or declared_in_this_file() returns
// nothing.
constexpr std::string_view THIS_FILE = "runner/tests/authoring/declare_test.cpp";

}  // namespace

// Declarations below sit on fixed lines after this anchor; their spans are checked against it.
constexpr std::uint64_t ANCHOR = __LINE__;
// clang-format off
namespace parser {
TAVU_TEST(empty_input) { ++body_runs; }
TAVU_TEST(rejects_garbage, should_panic("unexpected byte")) {}
TAVU_TEST(any_panic, should_panic, doc_test) {}
namespace {
TAVU_TEST(hidden_scope, ignore) {}
}  // namespace
}  // namespace parser

namespace card::exchange {
  TAVU_TEST(talks_to_card, integration_test, ignore("needs a card")) {}
  TAVU_BENCH(round_trip, bench, ignore) { (void)bench; }
}  // namespace card::exchange

TAVU_TEST(zeta) {}
TAVU_TEST(été, unit_test) {}
// clang-format on

namespace tavu::test {
namespace {

// Keeps the registry's order, so that one comparison of the result checks both the sorting and the
// descriptors.
std::vector<TestCase> declared_in_this_file() {
    std::vector<TestCase> all = registered_tests();
    std::vector<TestCase> mine;
    for (TestCase& test : all) {
        // Moves out of the local `all`, which leaves the registry's own records whole.
        if (test.descriptor.source_file == THIS_FILE) mine.push_back(std::move(test));
    }
    return mine;
}

// `col` is the macro's column; the span is the identifier's, the last segment of the name.
TestDescriptor expected(std::string name, std::uint64_t line, std::uint64_t col, std::size_t marker_length) {
    TestDescriptor d;
    d.name = std::move(name);
    d.source_file = std::string(THIS_FILE);
    d.start_line = line;
    // Columns start at 1: `TAVU_TEST(` is 10 long, so with the macro at column 3 the identifier
    // talks_to_card starts at 13.
    d.start_col = col + marker_length;
    d.end_line = line;
    // For a name without a colon rfind gives npos, and npos + 1 wraps to 0, so the whole name is
    // taken.
    const std::string_view identifier = std::string_view(d.name).substr(d.name.rfind(':') + 1);
    // One past the last byte, counted in bytes: été takes 5 of them and spans 11 to 16.
    d.end_col = d.start_col + identifier.size();
    d.kind = TestKind::Unit;
    return d;
}

TEST(Declare, RegistersEveryDeclarationWithItsDescriptorInByteOrder) {
    // sizeof counts the terminating null of the literal, hence the - 1.
    constexpr std::size_t test_marker = sizeof("TAVU_TEST(") - 1;
    constexpr std::size_t bench_marker = sizeof("TAVU_BENCH(") - 1;
    TestDescriptor talks = expected("card::exchange::talks_to_card", ANCHOR + 12, 3, test_marker);
    talks.kind = TestKind::Integration;
    talks.ignore = true;
    talks.ignore_message = "needs a card";
    TestDescriptor round_trip = expected("card::exchange::round_trip", ANCHOR + 13, 3, bench_marker);
    // `ignore` without a reason sets the flag alone; the message keeps its default.
    round_trip.ignore = true;
    TestDescriptor any_panic = expected("parser::any_panic", ANCHOR + 5, 1, test_marker);
    // should_panic without a text is recorded as Expected, with a text as ExpectedWithMessage.
    any_panic.panic_expectation = Expected{};
    any_panic.kind = TestKind::Doc;
    // The unnamed namespace around hidden_scope leaves no segment in the name.
    TestDescriptor hidden = expected("parser::hidden_scope", ANCHOR + 7, 1, test_marker);
    hidden.ignore = true;
    TestDescriptor garbage = expected("parser::rejects_garbage", ANCHOR + 4, 1, test_marker);
    garbage.panic_expectation = ExpectedWithMessage{"unexpected byte"};
    const std::vector<TestDescriptor> want = {
        round_trip,
        talks,
        any_panic,
        expected("parser::empty_input", ANCHOR + 3, 1, test_marker),
        hidden,
        garbage,
        expected("zeta", ANCHOR + 16, 1, test_marker),
        // "é" is two bytes from 0xc3: byte order puts it after every ASCII name.
        expected("été", ANCHOR + 17, 1, test_marker),
    };

    const std::vector<TestCase> got = declared_in_this_file();
    std::vector<TestDescriptor> got_descriptors;
    for (const TestCase& test : got) got_descriptors.push_back(test.descriptor);
    EXPECT_EQ(got_descriptors, want);
}

TEST(Declare, TestBodiesAreCallsThatReportSuccessAfterRunningTheBody) {
    std::vector<TestCase> got = declared_in_this_file();
    for (const TestCase& test : got) {
        SCOPED_TRACE(test.descriptor.name);
        if (test.descriptor.name == "card::exchange::round_trip") {
            // ASSERT leaves the test on a mismatch, before std::get would throw for the wrong
            // alternative.
            ASSERT_TRUE(std::holds_alternative<BenchClosure>(test.body));
            EXPECT_NE(std::get<BenchClosure>(test.body).bench, nullptr);
        } else {
            ASSERT_TRUE(std::holds_alternative<TestClosure>(test.body));
        }
    }
    const auto empty_input = std::find_if(
        got.begin(), got.end(), [](const TestCase& test) { return test.descriptor.name == "parser::empty_input"; });
    ASSERT_NE(empty_input, got.end());
    const int runs_before = body_runs;
    const BodyResult result = std::get<TestClosure>(empty_input->body).closure();
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(body_runs, runs_before + 1);
}

// Covers the declarations of every file linked into the program. Equal neighbours pass, since the
// comparison is a strict less-than.
TEST(Declare, WholeRegistryIsSortedByName) {
    const std::vector<TestCase> all = registered_tests();
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const TestCase& a, const TestCase& b) {
        return a.descriptor.name < b.descriptor.name;
    }));
}

TEST(Declare, QualifiedNameComesFromTheProbeSignature) {
    // The last segment, `probe`, gives way to the test's name, and the return type and unnamed
    // namespaces drop out. Both compilers' spellings of an unnamed namespace are covered:
    // `{anonymous}` and `(anonymous namespace)`.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"const char* probe()", "t"},
        {"const char* a::probe()", "a::t"},
        {"const char* a::{anonymous}::b::probe()", "a::b::t"},
        {"const char* {anonymous}::probe()", "t"},
        {"const char *(anonymous namespace)::a::probe()", "a::t"},
        {"const char* outer::inner::v1::probe()", "outer::inner::v1::t"},
    };
    for (const auto& [probe, name] : cases) {
        SCOPED_TRACE(probe);
        EXPECT_EQ(detail::qualified_test_name(probe, "t"), name);
    }
}

}  // namespace
}  // namespace tavu::test

namespace tavu::test::detail {
namespace {

using namespace attributes;

// Attribute lists that cannot be meant: rejected when the declaration compiles.
static_assert(only_attributes<ShouldPanic, IgnoreBecause, Kind>);
static_assert(!only_attributes<int>);
static_assert(!only_attributes<Kind, const char*>);
static_assert(no_conflicting_attributes<ShouldPanicWith, Ignore, Kind>);
// A descriptor has a single panic_expectation, so two attributes that would both set it conflict.
static_assert(!no_conflicting_attributes<ShouldPanic, ShouldPanicWith>);
static_assert(!no_conflicting_attributes<Ignore, IgnoreBecause>);
// Even the same attribute given twice is a conflict.
static_assert(!no_conflicting_attributes<Kind, Kind>);
static_assert(only_attributes<ShouldThrow<std::exception>, ShouldThrowWith<int>>);
// Expected exceptions are stored in panic_expectation too, so they exclude should_panic.
static_assert(!no_conflicting_attributes<ShouldPanic, ShouldThrow<std::exception>>);

}  // namespace
}  // namespace tavu::test::detail
