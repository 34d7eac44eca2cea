// Value assertions: their messages, their operands evaluated once, integers compared by value.
#include "authoring/assertions.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/capture.hpp"
#include "capture/test_context.hpp"
#include "failure/panic_boundary.hpp"

namespace {

// An operand whose printed form has a line break and which compares unequal even to itself, so an
// equality assertion on it fails and has to print both sides.
struct TwoLines {};
std::ostream& operator<<(std::ostream& out, TwoLines) { return out << "first\nsecond"; }
bool operator==(TwoLines, TwoLines) { return false; }

}  // namespace

namespace tavu::test {
namespace {

// Where call_at_boundary is told the boundary lies. None of the messages expected below mentions
// it.
const SourceLocation BOUNDARY{"tests/assertions.cpp", 1, 1};

// The message of the panic `body` raises, or nothing when it passes; reports stay out of the way.
std::optional<std::string> panic_message(const std::function<void()>& body) {
    // The report of a panic goes to the current capture target, so a buffer that is thrown away
    // keeps the expected panics out of this program's own output.
    set_capture_target(std::make_shared<CaptureBuffer>());
    std::optional<PanicPayload> payload = call_at_boundary(body, BOUNDARY);
    // Taken off again before the result is looked at, so that later output of this thread is not
    // swallowed.
    take_capture_target();
    if (!payload) return std::nullopt;
    // std::get demands that the payload holds a string, as the formatted messages tested here do.
    return std::get<std::string>(*payload);
}

// One assertion's outcome beside the expected one. Nothing in `want` means that the assertion has
// to pass.
struct MessageCase {
    const char* what;
    std::optional<std::string> message;
    std::optional<std::string> want;
};

// The assertions all run while the table is being built, and the loop at the end only compares. A
// value is shown only where it differs from the operand's own text: 2 is not repeated, but 0u is,
// since it prints as 0.
TEST(Assertions, MessagesShowOperandsAsWrittenAndAsValues) {
    const std::vector<int> parts{1, 2, 3};
    const int x = 4;
    // The numbers of the NEAR case have exact binary forms, so the text is exact too: 1.5 and 2.5
    // differ by 1, which is more than 0.25.
    const double y = 1.5;
    volatile unsigned read = 7;  // a register as a test reads it
    // Together these two are too long for one line, which brings out the layout with a line for
    // each operand. The labels there are aligned on the right, hence two spaces before got and one
    // before want.
    const std::string got = "the quick brown fox jumps over the lazy dog";
    const std::string want = "the quick brown fox jumped over the lazy dog";
    const MessageCase cases[] = {
        {"one line", panic_message([&] { TAVU_ASSERT_EQ(parts.size(), 2); }),
         "assertion failed: parts.size() == 2 (parts.size(): 3)"},
        {"literals are not repeated", panic_message([] { TAVU_ASSERT_EQ(1, 2); }), "assertion failed: 1 == 2"},
        {"!=", panic_message([&] { TAVU_ASSERT_NE(x, 4); }), "assertion failed: x != 4 (x: 4)"},
        {"a volatile operand", panic_message([&] { TAVU_ASSERT_EQ(read, 0u); }),
         "assertion failed: read == 0u (read: 7, 0u: 0)"},
        {"<", panic_message([&] { TAVU_ASSERT_LT(x, 4); }), "assertion failed: x < 4 (x: 4)"},
        {"<=", panic_message([&] { TAVU_ASSERT_LE(x, 3); }), "assertion failed: x <= 3 (x: 4)"},
        {">", panic_message([&] { TAVU_ASSERT_GT(x, x); }), "assertion failed: x > x (x: 4, x: 4)"},
        {">=", panic_message([&] { TAVU_ASSERT_GE(x, 5); }), "assertion failed: x >= 5 (x: 4)"},
        {"context after the values", panic_message([&] { TAVU_ASSERT_EQ(x, 5, "row {} of {}", 2, "t"); }),
         "assertion failed: x == 5 (x: 4): row 2 of t"},
        {"too long for a line", panic_message([&] { TAVU_ASSERT_EQ(got, want, "line {}", 3); }),
         "assertion failed: got == want: line 3\n"
         "  got: \"the quick brown fox jumps over the lazy dog\"\n"
         " want: \"the quick brown fox jumped over the lazy dog\""},
        {"a value with a line break", panic_message([] { TAVU_ASSERT_EQ(TwoLines{}, TwoLines()); }),
         "assertion failed: TwoLines{} == TwoLines()\n"
         " TwoLines{}: first\nsecond\n"
         " TwoLines(): first\nsecond"},
        {"near", panic_message([&] { TAVU_ASSERT_NEAR(y, y + 1.0, 0.25); }),
         "assertion failed: |y - (y + 1.0)| <= 0.25 (y: 1.5, y + 1.0: 2.5, difference: 1)"},
        {"near, NaN", panic_message([] { TAVU_ASSERT_NEAR(std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0); }),
         "assertion failed: |std::numeric_limits<double>::quiet_NaN() - 0.0| <= 1.0\n"
         " std::numeric_limits<double>::quiet_NaN(): nan\n"
         "                                      0.0: 0\n"
         "                                      1.0: 1\n"
         "                               difference: nan"},
        {"throws nothing", panic_message([&] { TAVU_ASSERT_THROWS(parts.at(0), std::out_of_range); }),
         "assertion failed: parts.at(0) throws std::out_of_range (thrown: nothing)"},
        {"throws another type",
         panic_message([] { TAVU_ASSERT_THROWS(throw std::runtime_error("x"), std::logic_error); }),
         "assertion failed: throw std::runtime_error(\"x\") throws std::logic_error\n"
         " thrown: std::runtime_error(\"x\")"},
        {"throws what is not an exception", panic_message([] { TAVU_ASSERT_THROWS(throw 42, std::exception); }),
         "assertion failed: throw 42 throws std::exception (thrown: int)"},
        {"panics", panic_message([] { TAVU_ASSERT_THROWS(TAVU_PANIC("inner {}", 1), std::exception); }),
         "assertion failed: TAVU_PANIC(\"inner {}\", 1) throws std::exception\n thrown: panic(\"inner 1\")"},
        {"operands as written, before macros in them expand", panic_message([] { TAVU_ASSERT_EQ(INT8_MAX, 1); }),
         "assertion failed: INT8_MAX == 1 (INT8_MAX: 127)"},
        {"throws without the text", panic_message([] {
             // std::out_of_range derives from std::logic_error, so the type matches and the
             // assertion fails only because "at 7" does not contain "size". The arguments after
             // that text are the context. The next case looks for "at", finds it and passes.
             TAVU_ASSERT_THROWS(throw std::out_of_range("at 7"), std::logic_error, "size", "key {}", 7);
         }),
         "assertion failed: throw std::out_of_range(\"at 7\") throws std::logic_error containing \"size\": key 7\n"
         " thrown: std::out_of_range(\"at 7\")"},
        {"a derived type with the text",
         panic_message([] { TAVU_ASSERT_THROWS(throw std::out_of_range("at 7"), std::logic_error, "at"); }),
         std::nullopt},
    };
    for (const MessageCase& c : cases) EXPECT_EQ(c.message, c.want) << c.what;
}

// An operand evaluated again for the message would change what a test does, so failing assertions
// matter here as much as passing ones.
TEST(Assertions, EvaluateEachOperandOnce) {
    int calls = 0;
    // Each evaluation draws a new number, so the counter ends up as the number of evaluations. In
    // the first case the left side gives 1 and the right side 2 - 1, which are equal.
    const auto next = [&calls] { return ++calls; };
    // `operands` is the number of calls expected, including the context's argument where the
    // assertion fails: 3 for a failing EQ with context, 2 for a passing one.
    struct Case {
        const char* what;
        int operands;
        // Stored and not run yet, unlike the messages of the test above, because the counter has
        // to be reset before each body.
        std::function<void()> body;
    };
    const Case cases[] = {
        {"EQ passing", 2, [&] { TAVU_ASSERT_EQ(next(), next() - 1); }},
        {"EQ failing", 2, [&] { TAVU_ASSERT_EQ(next(), next()); }},
        {"NE", 2, [&] { TAVU_ASSERT_NE(next(), next() - 1); }},
        {"LT", 2, [&] { TAVU_ASSERT_LT(next(), next() - 5); }},
        {"LE", 2, [&] { TAVU_ASSERT_LE(next(), next()); }},
        {"GT", 2, [&] { TAVU_ASSERT_GT(next(), next()); }},
        {"GE", 2, [&] { TAVU_ASSERT_GE(next(), next() + 5); }},
        {"NEAR", 3, [&] { TAVU_ASSERT_NEAR(next(), next(), next() - 100); }},
        {"THROWS", 1, [&] { TAVU_ASSERT_THROWS(next(), std::exception); }},
        {"context only on failure", 3, [&] { TAVU_ASSERT_EQ(next(), next(), "{}", next()); }},
        {"no context when passing", 2, [&] { TAVU_ASSERT_EQ(next(), next() - 1, "{}", next()); }},
    };
    for (const Case& c : cases) {
        calls = 0;
        (void)panic_message(c.body);
        // Whether the body panicked does not matter here. A failing EQ that evaluated its operands
        // again to print them would show 4 instead of 2.
        EXPECT_EQ(calls, c.operands) << c.what;
    }
}

// The built-in comparison turns -1 into the largest unsigned value first, so -1 < 1u is false and
// -1 == UINT_MAX is true. The assertions must give the mathematical answer instead.
TEST(Assertions, IntegersCompareByValueWhateverTheirSignedness) {
    const unsigned big = std::numeric_limits<unsigned>::max();
    // With the lowest int64 this makes a pair that no 64-bit type can hold together, so widening
    // both operands to 64 bits would not be enough.
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    // The narrow character types have to be compared and printed as numbers, which the last
    // expectation of this test checks: -1 and 200, not characters.
    const signed char minus_one = -1;
    const unsigned char two_hundred = 200;
    // No expected message is needed in this table, since every row has to pass.
    const struct {
        const char* what;
        std::optional<std::string> message;
    } passing[] = {
        {"-1 < 1u", panic_message([] { TAVU_ASSERT_LT(-1, 1u); })},
        {"-1 != UINT_MAX", panic_message([&] { TAVU_ASSERT_NE(-1, big); })},
        {"size_t 0 > -1", panic_message([] { TAVU_ASSERT_GT(std::size_t{0}, -1); })},
        {"int64 min < uint64 max", panic_message([&] { TAVU_ASSERT_LT(lowest, huge); })},
        {"small types", panic_message([&] { TAVU_ASSERT_GT(two_hundred, minus_one); })},
        {"a character and its code", panic_message([] { TAVU_ASSERT_EQ('A', 65); })},
    };
    for (const auto& c : passing) EXPECT_EQ(c.message, std::nullopt) << c.what;
    // The counterpart of the passing rows: converting -1 to unsigned would make the two equal, and
    // this assertion would wrongly pass. The expected text takes unsigned to have 32 bits.
    EXPECT_EQ(panic_message([&] { TAVU_ASSERT_EQ(-1, big); }), "assertion failed: -1 == big (big: 4294967295)");
    EXPECT_EQ(panic_message([&] { TAVU_ASSERT_GE(minus_one, two_hundred); }),
              "assertion failed: minus_one >= two_hundred (minus_one: -1, two_hundred: 200)");
}

TEST(Assertions, CStringsCompareAsText) {
    // An array of its own, so its address differs from that of the literal "abc" and comparing
    // pointers would fail the first expectation.
    const char stored[] = "abc";
    const char* const text = stored;
    // A null pointer has no text to read, so it must be told apart before the characters are
    // compared. It is unequal to "abc" and prints as nullptr, without quotes.
    const char* const none = nullptr;
    EXPECT_EQ(panic_message([&] { TAVU_ASSERT_EQ(text, "abc"); }), std::nullopt);
    // The texts first differ at their third character, where c comes before d.
    EXPECT_EQ(panic_message([&] { TAVU_ASSERT_LT(text, "abd"); }), std::nullopt);
    EXPECT_EQ(panic_message([&] { TAVU_ASSERT_NE(none, "abc"); }), std::nullopt);
    EXPECT_EQ(panic_message([&] { TAVU_ASSERT_EQ(none, text); }),
              "assertion failed: none == text (none: nullptr, text: \"abc\")");
}

}  // namespace
}  // namespace tavu::test
