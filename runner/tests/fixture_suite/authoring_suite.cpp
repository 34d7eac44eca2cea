// The ways of writing tests, each failing where its message is worth seeing: value assertions over
// many kinds of values, checks, threads that carry failures, fixtures, tables of cases and expected
// exceptions. Run by the golden tests through every report format; nothing here depends on timing.
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include <tavu/test.hpp>

namespace values {

// Equality comes from the defaulted operator and the text in a failure message from the stream
// operator, so an assertion on it needs nothing else.
struct Point {
    int x;
    int y;
    bool operator==(const Point&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Point& p) { return out << "Point(" << p.x << ", " << p.y << ")"; }

// No printer at all: shown as its bytes.
struct Opaque {
    // Two ints normally leave no padding, so the bytes shown follow from the values alone. A
    // member that brought padding in could make the golden text vary between runs.
    int first;
    int second;
    bool operator==(const Opaque&) const = default;
};

enum class Color { Red, Green };
std::ostream& operator<<(std::ostream& out, Color c) { return out << (c == Color::Red ? "Red" : "Green"); }

TAVU_TEST(integers) {
    const std::vector<int> parts{1, 2, 3};
    // Fails with 3 against 2, an unsigned size compared with a plain int.
    TAVU_ASSERT_EQ(parts.size(), 2);
}

// In binary doubles the sum is slightly more than 0.3 (about 0.30000000000000004), so exact
// equality fails.
TAVU_TEST(doubles) { TAVU_ASSERT_EQ(0.1 + 0.2, 0.3); }

TAVU_TEST(strings_with_a_control_character) {
    const std::string greeting = "hello\r";
    // The carriage return is the sole difference, six characters against five, and would be
    // invisible if printed raw.
    TAVU_ASSERT_EQ(greeting, "hello");
}

TAVU_TEST(vectors) {
    const std::vector<int> got{1, 2, 3};
    const std::vector<int> want{1, 2, 4};
    TAVU_ASSERT_EQ(got, want);
}

TAVU_TEST(optionals) {
    const std::optional<int> found;
    // An empty optional equals no plain value, so this fails with nothing on the left and 7 on the
    // right.
    TAVU_ASSERT_EQ(found, 7);
}

TAVU_TEST(streamable_type) {
    const Point corner{3, 4};
    // The parentheses keep the preprocessor from splitting the argument at the comma inside the
    // braces.
    TAVU_ASSERT_EQ(corner, (Point{0, 0}));
}

TAVU_TEST(type_without_printer) {
    const Opaque got{1, 2};
    const Opaque want{1, 3};
    TAVU_ASSERT_EQ(got, want);
}

TAVU_TEST(compound_values) {
    const std::map<std::string, std::variant<int, std::string>> settings{{"depth", 3}, {"name", "\xe2\x80\x8b"}};
    const std::tuple<Color, char, bool> last{Color::Green, '\t', true};
    // The map has two entries, so comparing with 3 fails and brings the context, with both shown
    // values, into the message.
    TAVU_ASSERT_EQ(settings.size(), 3, "settings {} and last {}", tavu::test::show_value(settings),
                   tavu::test::show_value(last));
}

TAVU_TEST(long_values_are_cut) {
    const std::string got(300, 'x');
    const std::vector<int> many(1000, 7);
    // 300 against 1000 fails, which puts both long values in the message.
    TAVU_ASSERT_EQ(got.size(), many.size(), "{} against {}", tavu::test::show_value(got), tavu::test::show_value(many));
}

TAVU_TEST(multi_line_with_context) {
    const std::string got = "the quick brown fox jumps over the lazy dog";
    const std::string want = "the quick brown fox jumped over the lazy dog";
    TAVU_ASSERT_EQ(got, want, "line {} of {}", 3, "poem.txt");
}

TAVU_TEST(ordering_compares_values) {
    // The built-in operators would turn -1 into the largest unsigned int, making this false and
    // the next line true. Compared by value, this one holds and the next fails.
    TAVU_ASSERT_LT(-1, 1u);
    TAVU_ASSERT_GE(-1, 1u);
}

TAVU_TEST(not_equal) { TAVU_ASSERT_NE(Color::Red, Color::Red); }

TAVU_TEST(less_or_equal) { TAVU_ASSERT_LE(std::string("b"), "a"); }

// 2.5 is exact in both float and double, so the two are equal and "greater" fails.
TAVU_TEST(greater) { TAVU_ASSERT_GT(2.5f, 2.5); }

TAVU_TEST(near) {
    const double area = 3.14159 * 2 * 2;
    // The area is 12.56636, about 0.066 away from 12.5 and so outside the tolerance of 0.01.
    TAVU_ASSERT_NEAR(area, 12.5, 0.01);
}

TAVU_TEST(throws_nothing) {
    const std::vector<int> v{1, 2, 3};
    // Index 2 is the last valid one of three, so at() returns normally.
    TAVU_ASSERT_THROWS(v.at(2), std::out_of_range);
}

TAVU_TEST(throws_another_type) { TAVU_ASSERT_THROWS(throw std::runtime_error("disk on fire"), std::out_of_range); }

TAVU_TEST(throws_without_the_text) {
    const std::vector<int> v{1, 2, 3};
    TAVU_ASSERT_THROWS(v.at(5), std::out_of_range);
    // The type fits, since out_of_range derives from logic_error, but "index 7" does not contain
    // "size".
    TAVU_ASSERT_THROWS(throw std::out_of_range("index 7"), std::logic_error, "size", "looking up {}", 7);
}

}  // namespace values

namespace checks {

TAVU_TEST(two_fail_and_the_test_goes_on) {
    TAVU_CHECK_EQ(2 + 2, 5);
    std::cout << "still running\n";
    TAVU_CHECK(1 > 2);
    // Off by 0.05 with 0.1 allowed, so this check passes between the two failures and the final
    // print.
    TAVU_CHECK_NEAR(1.0, 1.05, 0.1);
    std::cout << "done\n";
}

TAVU_TEST(on_a_test_thread) {
    tavu::test::TestThread worker([] { TAVU_CHECK_GT(1, 2, "from the worker"); });
    worker.join(TAVU_HERE);
}

TAVU_TEST(all_pass) {
    TAVU_CHECK_EQ(1, 1);
    TAVU_CHECK_THROWS(throw std::invalid_argument("x"), std::invalid_argument, "x");
}

}  // namespace checks

namespace threads {

TAVU_TEST(assertion_raised_again_at_join) {
    tavu::test::TestThread worker([] { TAVU_ASSERT_EQ(6 * 7, 41); });
    // The worker's 42 against 41 surfaces here, which is why the print below is not reached.
    worker.join(TAVU_HERE);
    std::cout << "not reached\n";
}

TAVU_TEST(panic_of_a_thread_left_unjoined) {
    // Without a join, the worker's panic is left to the destructor that runs as the body ends.
    tavu::test::TestThread worker([] { TAVU_PANIC("worker gave up"); });
}

TAVU_TEST(exception_of_a_thread) {
    const auto body = [](int limit) { throw std::length_error("limit " + std::to_string(limit)); };
    // The extra argument is handed to the body, which throws with "limit 3".
    tavu::test::TestThread worker(body, 3);
    worker.join(TAVU_HERE);
}

}  // namespace threads

namespace fixtures {

// Both prints land in the test's output, so a failing test's report shows whether teardown ran.
struct Announced {
    Announced() { std::cout << "set up\n"; }
    ~Announced() { std::cout << "tear down\n"; }
    int answer = 42;
};

TAVU_FIXTURE_TEST(passes, Announced) { TAVU_ASSERT_EQ(answer, 42); }

TAVU_FIXTURE_TEST(tears_down_after_a_panic, Announced) { TAVU_ASSERT_EQ(answer, 41); }

TAVU_FIXTURE_TEST(tears_down_after_a_failed_check, Announced, integration_test) { TAVU_CHECK_EQ(answer, 41); }

}  // namespace fixtures

namespace tables {

struct Square {
    std::string_view label;
    int input;
    int want;
};
// The row "wrong" fails, 9 against 10; the others hold, "negative" because -3 squared is 9.
constexpr Square SQUARES[] = {{"zero", 0, 0}, {"one", 1, 1}, {"two", 2, 4}, {"negative", -3, 9}, {"wrong", 3, 10}};

TAVU_TEST_TABLE(squares, SQUARES, row) { TAVU_ASSERT_EQ(row.input * row.input, row.want); }

// Pairs have no label member, unlike Square. Both rows hold: 1 < 2 and 20 < 22.
constexpr std::pair<int, int> SUMS[] = {{1, 2}, {20, 22}};

TAVU_TEST_TABLE(sums_labelled_by_value, SUMS, row, unclassified) { TAVU_CHECK_LT(row.first, row.second); }

}  // namespace tables

namespace exceptions {

TAVU_TEST(expected_type, should_throw<std::out_of_range>) { std::vector<int>{}.at(1); }

// Matches on both counts: out_of_range derives from logic_error, and "bad index" contains "index".
TAVU_TEST(derived_type_with_text, should_throw<std::logic_error>("index")) { throw std::out_of_range("bad index"); }

TAVU_TEST(other_type, should_throw<std::out_of_range>) { throw std::runtime_error("disk on fire"); }

// The panic's text contains "index", so the text alone cannot tell it from the expected exception.
TAVU_TEST(panic_instead, should_throw<std::out_of_range>("index")) { TAVU_PANIC("index checked by hand"); }

TAVU_TEST(right_type_wrong_text, should_throw<std::out_of_range>("index")) { throw std::out_of_range("key"); }

TAVU_TEST(nothing_thrown, should_throw<std::out_of_range>) {}

}  // namespace exceptions

int main() { tavu::test::run_tests(tavu::test::registered_tests()); }
