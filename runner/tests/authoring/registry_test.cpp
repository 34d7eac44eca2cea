// Tables of cases, fixture tests, the exception and kind attributes, and hand-built tests, as the
// registry hands them out.
#include "authoring/registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "authoring/fixture.hpp"
#include "authoring/tables.hpp"
#include "records/test_case.hpp"
#include "runner/tests/support/record_printing.hpp"

namespace registry_test {

// Rows of this type are named by their label: {"two", 2} in the table five_rows becomes
// registry_test::five_rows::two.
struct Case {
    std::string_view label;
    int value;
};
// Listed by value, which is not the byte order of the labels, so a table left in declaration order
// would fail the checks below.
constexpr Case FIVE[] = {{"zero", 0}, {"one", 1}, {"two", 2}, {"three", 3}, {"four", 4}};
// Filled by the body of five_rows, in the order in which the rows are run.
std::vector<int> rows_run;

// Rows without a label are named by their printed value, such as (1, 'a').
constexpr std::pair<int, char> UNLABELLED[] = {{1, 'a'}, {2, 'b'}};

// A fixture with nothing to set up is enough here, as only the descriptor of around_a_fixture is
// checked.
struct Empty {};

}  // namespace registry_test

// Declarations below sit on fixed lines after this anchor; their spans are checked against it.
constexpr std::uint64_t ANCHOR = __LINE__;
// clang-format off
namespace registry_test {
TAVU_TEST_TABLE(five_rows, FIVE, row, integration_test) { rows_run.push_back(row.value); }
TAVU_TEST_TABLE(by_value, UNLABELLED, row, ignore) { (void)row; }
TAVU_FIXTURE_TEST(around_a_fixture, Empty, unclassified) {}
TAVU_TEST(bounds, should_throw<std::logic_error>("index")) {}
TAVU_TEST(any_range_error, should_throw<std::range_error>) {}
}  // namespace registry_test
// clang-format on

namespace tavu::test {
namespace {

constexpr std::string_view THIS_FILE = "runner/tests/authoring/registry_test.cpp";

std::vector<TestCase> registered_in_this_file() {
    std::vector<TestCase> mine;
    // The loop moves out of the returned elements, so it depends on registered_tests() giving a
    // new vector at each call; otherwise the next caller would find emptied records.
    for (TestCase& test : registered_tests()) {
        if (test.descriptor.source_file == THIS_FILE) mine.push_back(std::move(test));
    }
    return mine;
}

// A declaration's descriptor: its span covers `identifier` at `column` of the anchor's line + `offset`.
TestDescriptor declared(std::string name, std::uint64_t offset, std::uint64_t column, std::string_view identifier,
                        TestKind kind = TestKind::Unit) {
    TestDescriptor d;
    d.name = std::move(name);
    d.source_file = std::string(THIS_FILE);
    d.start_line = d.end_line = ANCHOR + offset;
    d.start_col = column;
    // One past the last byte: `bounds` at column 11 ends at 17. The identifier is passed
    // separately because the name of a table row ends in its label, not in the identifier that the
    // span covers.
    d.end_col = column + identifier.size();
    d.kind = kind;
    return d;
}

// The wanted list is built in byte order of the full names, so the final comparison checks the
// sorting as well as each descriptor.
TEST(Registry, TablesFixturesAndAttributesGiveTheirDescriptors) {
    const std::vector<TestCase> got = registered_in_this_file();
    std::vector<TestDescriptor> want;
    TestDescriptor any_range = declared("registry_test::any_range_error", 7, 11, "any_range_error");
    TestDescriptor around =
        declared("registry_test::around_a_fixture", 5, 19, "around_a_fixture", TestKind::Unclassified);
    TestDescriptor bounds = declared("registry_test::bounds", 6, 11, "bounds");
    want.push_back(any_range);
    want.push_back(around);
    want.push_back(bounds);
    // Both rows share line and columns, those of by_value in the macro call; only the names
    // differ.
    for (const char* label : {"(1, 'a')", "(2, 'b')"}) {
        TestDescriptor row = declared(std::string("registry_test::by_value::") + label, 4, 17, "by_value");
        row.ignore = true;
        want.push_back(row);
    }
    // Byte order of the labels, every row spanning the table's name.
    for (const char* label : {"four", "one", "three", "two", "zero"}) {
        want.push_back(
            declared(std::string("registry_test::five_rows::") + label, 3, 17, "five_rows", TestKind::Integration));
    }
    std::vector<TestDescriptor> got_descriptors;
    for (const TestCase& test : got) {
        // A copy, because the expectation is replaced below before the comparison.
        TestDescriptor descriptor = test.descriptor;
        // The exception expectations hold a function: checked below, by what it says.
        if (const auto* expected = std::get_if<ExpectedException>(&descriptor.panic_expectation)) {
            EXPECT_EQ(expected->text,
                      descriptor.name == "registry_test::bounds" ? std::optional<std::string>("index") : std::nullopt);
            // Matches what declared() leaves in the field, so that the remaining fields can be
            // compared with ==.
            descriptor.panic_expectation = NotExpected{};
        }
        got_descriptors.push_back(std::move(descriptor));
    }
    EXPECT_EQ(got_descriptors, want);
}

TEST(Registry, ExpectedExceptionTypesMatchAsAHandlerWould) {
    std::vector<TestCase> got = registered_in_this_file();
    // Returns a copy of the expectation. std::get throws if the test has another kind of
    // expectation, which fails the test just as a missing name does.
    const auto expectation = [&](std::string_view name) {
        for (const TestCase& test : got) {
            if (test.descriptor.name == name) return std::get<ExpectedException>(test.descriptor.panic_expectation);
        }
        // The ASSERT macros need a function returning void, so a missing name is reported by
        // throwing.
        throw std::logic_error("not declared");
    };
    const ExpectedException logic = expectation("registry_test::bounds");
    const ExpectedException range = expectation("registry_test::any_range_error");
    EXPECT_EQ(logic.type_name, "std::logic_error");
    EXPECT_EQ(range.type_name, "std::range_error");
    // Taking the argument by value with auto keeps its exact type, which is what the stored
    // exception has when it is caught.
    const auto thrown = [](auto exception) { return std::make_exception_ptr(exception); };
    // `logic` also expects the text "index", yet "x" matches: is_expected_exception judges the
    // type alone.
    EXPECT_TRUE(is_expected_exception(logic, thrown(std::logic_error("x"))));
    // std::out_of_range derives from std::logic_error, so a handler for the base catches it.
    EXPECT_TRUE(is_expected_exception(logic, thrown(std::out_of_range("derived"))));
    EXPECT_FALSE(is_expected_exception(logic, thrown(std::runtime_error("x"))));
    EXPECT_FALSE(is_expected_exception(logic, thrown(42)));
    EXPECT_TRUE(is_expected_exception(range, thrown(std::range_error("x"))));
    // Both types derive from std::runtime_error, but neither derives from the other.
    EXPECT_FALSE(is_expected_exception(range, thrown(std::overflow_error("a sibling"))));
}

TEST(Registry, EachRowOfATableRunsWithItsOwnRow) {
    // The vector outlives a single run, so a repeated run would otherwise find the rows of the one
    // before.
    registry_test::rows_run.clear();
    for (TestCase& test : registered_in_this_file()) {
        // The closing :: limits the match to rows of this table.
        if (!test.descriptor.name.starts_with("registry_test::five_rows::")) continue;
        EXPECT_TRUE(std::get<TestClosure>(test.body).closure().ok());
    }
    // In the table's sorted order: four, one, three, two, zero.
    EXPECT_EQ(registry_test::rows_run, (std::vector<int>{4, 1, 3, 2, 0}));
}

TEST(Registry, HandBuiltTestsMergeIntoTheSortedTable) {
    // Once per process, however often the test is repeated: a second registration is a duplicate.
    static const bool registered = [] {
        // Only the name is set. With no source_file given, registered_in_this_file() leaves this
        // test out, and the exact list checked above stays valid when tests are repeated.
        TestDescriptor d;
        d.name = "registry_test::by_hand";
        register_test(TestCase{d, TestClosure{[] { return BodyResult::failure("built by hand"); }}});
        return true;
    }();
    ASSERT_TRUE(registered);

    const std::vector<TestCase> all = registered_tests();
    const auto by_hand = std::find_if(all.begin(), all.end(),
                                      [](const TestCase& t) { return t.descriptor.name == "registry_test::by_hand"; });
    ASSERT_NE(by_hand, all.end());
    // The neighbours show where it was merged: "bo" < "by_h" < "by_v". Both exist because they are
    // declared above, so prev and next stay inside the vector. A new test whose name sorts between
    // them changes these two lines.
    EXPECT_EQ(std::prev(by_hand)->descriptor.name, "registry_test::bounds");
    EXPECT_EQ(std::next(by_hand)->descriptor.name, "registry_test::by_value::(1, 'a')");
    // The text comes back from the closure itself, which shows that the body was stored along with
    // the descriptor.
    EXPECT_EQ(std::get<TestClosure>(by_hand->body).closure().failure_text(), "built by hand");
}

}  // namespace
}  // namespace tavu::test
