// Assertions that show their operands. Each evaluates its operands exactly once and, when it fails,
// panics at its own site with a message that shows every operand as written and as its value:
//
//   TAVU_ASSERT_EQ(parts.size(), 2);
//     assertion failed: parts.size() == 2 (parts.size(): 3)
//   TAVU_ASSERT_EQ(greeting, expected, "after {} retries", retries);
//     assertion failed: greeting == expected: after 2 retries
//          greeting: "hello\r"
//          expected: "hello"
//
// One line when it fits in MESSAGE_LINE_WIDTH, otherwise the operands below, one a line, their
// labels aligned on the colon. An operand written as its own value (a literal) is not repeated.
// Integers compare by value whatever their signedness (-1 < 1u holds); two C strings compare as
// text. The optional trailing arguments are a format and its values ("{}" placeholders, as in
// TAVU_ASSERT), built only on failure.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "authoring/value_printer.hpp"
#include "failure/panic.hpp"

namespace tavu::test::detail {

// Longest message kept on one line: a terminal's customary width.
inline constexpr std::size_t MESSAGE_LINE_WIDTH = 80;

enum class Comparison { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// What failed, in the message's first words.
enum class FailureKind { Assertion, Check };

// One line of a failure's details: an operand as written (or another label) and its value.
struct ShownItem {
    std::string label;
    std::string value;
};

// "{kind} failed: {condition}", the items and the context, laid out as the file comment says.
std::string failure_message(FailureKind kind, std::string_view condition, std::vector<ShownItem> items,
                            std::string_view context);

// An operand as written and as shown; left out of the items when the two read the same.
void add_operand(std::vector<ShownItem>& items, std::string_view source, std::string value);

std::string_view comparison_symbol(Comparison comparison);

// Inside a catch handler: the exception being handled as a message shows it (a panic as
// panic("its message"), a std::exception as its type and what(), anything else as its type).
std::string describe_current_exception();
std::string describe_exception(std::string_view type_name, std::string_view what);

inline std::string context_text() { return {}; }
template <class... Args>
std::string context_text(std::string_view pattern, const Args&... args) {
    return format(pattern, args...);
}

template <class T>
inline constexpr bool is_ordinary_integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <class T>
inline constexpr bool is_c_string =
    std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>;

template <Comparison C, class A, class B>
bool holds(const A& a, const B& b) {
    if constexpr (is_ordinary_integer<A> && is_ordinary_integer<B>) {
        // + turns characters into the integers std::cmp_* accept; the values are not converted.
        const auto x = +a;
        const auto y = +b;
        switch (C) {
            case Comparison::Equal: return std::cmp_equal(x, y);
            case Comparison::NotEqual: return std::cmp_not_equal(x, y);
            case Comparison::Less: return std::cmp_less(x, y);
            case Comparison::LessEqual: return std::cmp_less_equal(x, y);
            case Comparison::Greater: return std::cmp_greater(x, y);
            case Comparison::GreaterEqual: return std::cmp_greater_equal(x, y);
        }
        return false;
    } else if constexpr (is_c_string<A> && is_c_string<B>) {
        const char* const x = a;
        const char* const y = b;
        if (x == nullptr || y == nullptr) return holds<C>(x == nullptr ? 0 : 1, y == nullptr ? 0 : 1);
        return holds<C>(std::string_view(x), std::string_view(y));
    } else if constexpr (C == Comparison::Equal) {
        return a == b;
    } else if constexpr (C == Comparison::NotEqual) {
        return a != b;
    } else if constexpr (C == Comparison::Less) {
        return a < b;
    } else if constexpr (C == Comparison::LessEqual) {
        return a <= b;
    } else if constexpr (C == Comparison::Greater) {
        return a > b;
    } else {
        return a >= b;
    }
}

template <Comparison C, class A, class B, class... Context>
std::string comparison_failure(FailureKind kind, std::string_view a_source, const A& a, std::string_view b_source,
                               const B& b, const Context&... context) {
    std::string condition(a_source);
    condition.append(" ").append(comparison_symbol(C)).append(" ").append(b_source);
    std::vector<ShownItem> items;
    add_operand(items, a_source, show_value(a));
    add_operand(items, b_source, show_value(b));
    return failure_message(kind, condition, std::move(items), context_text(context...));
}

// |a - b| <= tolerance, for any types with - and <= (integers, floating point, durations); NaN never is.
template <class A, class B, class T>
bool is_near(const A& a, const B& b, const T& tolerance) {
    return (a > b ? a - b : b - a) <= tolerance;
}

std::string near_condition(std::string_view a_source, std::string_view b_source, std::string_view tolerance_source);

template <class A, class B, class T, class... Context>
std::string near_failure(FailureKind kind, std::string_view a_source, const A& a, std::string_view b_source, const B& b,
                         std::string_view tolerance_source, const T& tolerance, const Context&... context) {
    std::vector<ShownItem> items;
    add_operand(items, a_source, show_value(a));
    add_operand(items, b_source, show_value(b));
    add_operand(items, tolerance_source, show_value(tolerance));
    items.push_back({"difference", show_value(a > b ? a - b : b - a)});
    return failure_message(kind, near_condition(a_source, b_source, tolerance_source), std::move(items),
                           context_text(context...));
}

// How a statement ended that was to throw: as expected, or what it threw instead ("nothing" when
// it returned).
struct ThrowObservation {
    bool as_expected = false;
    std::string thrown;
};

template <class E, class Statement>
ThrowObservation observe_throw(Statement&& statement, const std::optional<std::string_view>& expected_text) {
    try {
        statement();
    } catch (const E& exception) {
        if constexpr (requires { std::string_view(exception.what()); }) {
            const std::string_view what = exception.what();
            if (!expected_text || what.find(*expected_text) != std::string_view::npos) return {true, {}};
            return {false, describe_exception(demangled_type_name(typeid(exception)), what)};
        } else {
            if (!expected_text) return {true, {}};
            return {false, demangled_type_name(typeid(exception)) + " (without a what() to search)"};
        }
    } catch (...) {
        return {false, describe_current_exception()};
    }
    return {false, "nothing"};
}

template <class... Context>
std::string throw_failure(FailureKind kind, std::string_view statement_source, std::string_view exception_source,
                          const std::optional<std::string_view>& expected_text, ThrowObservation observation,
                          const Context&... context) {
    std::string condition(statement_source);
    condition.append(" throws ").append(exception_source);
    if (expected_text) condition.append(" containing ").append(show_value(*expected_text));
    return failure_message(kind, condition, {{"thrown", std::move(observation.thrown)}}, context_text(context...));
}

}  // namespace tavu::test::detail

// The pieces of an optional "text, format, values..." tail.
#define TAVU_DETAIL_FIRST(first, ...) first
#define TAVU_DETAIL_AFTER_FIRST(first, ...) __VA_OPT__(, __VA_ARGS__)

// Where an assertion or check stands: the start of its name. The public macros are object-like and
// take the position before their arguments are read, as TAVU_ASSERT does (MacroSite, panic.hpp); the
// `else` leaves the statement that follows in the site's scope.
#define TAVU_DETAIL_AT_SITE                                                                         \
    if (const ::std::source_location tavu_detail_site = ::std::source_location::current(); false) { \
    } else

#define TAVU_DETAIL_RAISE_ASSERTION(message) ::tavu::test::panic(message, tavu_detail_site)

// Operands come with their text as written: stringified by the public macro, before any macro in
// them is expanded.
#define TAVU_DETAIL_COMPARE(raise, kind, comparison, a, a_text, b, b_text, ...)                           \
    do {                                                                                                  \
        const auto& tavu_detail_a = (a);                                                                  \
        const auto& tavu_detail_b = (b);                                                                  \
        if (!::tavu::test::detail::holds<::tavu::test::detail::Comparison::comparison>(tavu_detail_a,     \
                                                                                       tavu_detail_b)) {  \
            raise(::tavu::test::detail::comparison_failure<::tavu::test::detail::Comparison::comparison>( \
                ::tavu::test::detail::FailureKind::kind, a_text, tavu_detail_a, b_text,                   \
                tavu_detail_b __VA_OPT__(, ) __VA_ARGS__));                                               \
        }                                                                                                 \
    } while (false)

#define TAVU_DETAIL_NEAR(raise, kind, a, a_text, b, b_text, tolerance, tolerance_text, ...)                          \
    do {                                                                                                             \
        const auto& tavu_detail_a = (a);                                                                             \
        const auto& tavu_detail_b = (b);                                                                             \
        const auto& tavu_detail_tolerance = (tolerance);                                                             \
        if (!::tavu::test::detail::is_near(tavu_detail_a, tavu_detail_b, tavu_detail_tolerance)) {                   \
            raise(::tavu::test::detail::near_failure(::tavu::test::detail::FailureKind::kind, a_text, tavu_detail_a, \
                                                     b_text, tavu_detail_b, tolerance_text,                          \
                                                     tavu_detail_tolerance __VA_OPT__(, ) __VA_ARGS__));             \
        }                                                                                                            \
    } while (false)

#define TAVU_DETAIL_THROWS(raise, kind, statement, statement_text, exception, exception_text, ...)              \
    do {                                                                                                        \
        const ::std::optional<::std::string_view> tavu_detail_text{__VA_OPT__(TAVU_DETAIL_FIRST(__VA_ARGS__))}; \
        ::tavu::test::detail::ThrowObservation tavu_detail_observed =                                           \
            ::tavu::test::detail::observe_throw<exception>([&] { statement; }, tavu_detail_text);               \
        if (!tavu_detail_observed.as_expected) {                                                                \
            raise(::tavu::test::detail::throw_failure(                                                          \
                ::tavu::test::detail::FailureKind::kind, statement_text, exception_text, tavu_detail_text,      \
                ::std::move(tavu_detail_observed) __VA_OPT__(TAVU_DETAIL_AFTER_FIRST(__VA_ARGS__))));           \
        }                                                                                                       \
    } while (false)

// a == b, a != b, a < b, a <= b, a > b, a >= b; then optionally a format and its values.
#define TAVU_ASSERT_EQ TAVU_DETAIL_AT_SITE TAVU_DETAIL_ASSERT_EQ
#define TAVU_DETAIL_ASSERT_EQ(a, b, ...) \
    TAVU_DETAIL_COMPARE(TAVU_DETAIL_RAISE_ASSERTION, Assertion, Equal, a, #a, b, #b, __VA_ARGS__)
#define TAVU_ASSERT_NE TAVU_DETAIL_AT_SITE TAVU_DETAIL_ASSERT_NE
#define TAVU_DETAIL_ASSERT_NE(a, b, ...) \
    TAVU_DETAIL_COMPARE(TAVU_DETAIL_RAISE_ASSERTION, Assertion, NotEqual, a, #a, b, #b, __VA_ARGS__)
#define TAVU_ASSERT_LT TAVU_DETAIL_AT_SITE TAVU_DETAIL_ASSERT_LT
#define TAVU_DETAIL_ASSERT_LT(a, b, ...) \
    TAVU_DETAIL_COMPARE(TAVU_DETAIL_RAISE_ASSERTION, Assertion, Less, a, #a, b, #b, __VA_ARGS__)
#define TAVU_ASSERT_LE TAVU_DETAIL_AT_SITE TAVU_DETAIL_ASSERT_LE
#define TAVU_DETAIL_ASSERT_LE(a, b, ...) \
    TAVU_DETAIL_COMPARE(TAVU_DETAIL_RAISE_ASSERTION, Assertion, LessEqual, a, #a, b, #b, __VA_ARGS__)
#define TAVU_ASSERT_GT TAVU_DETAIL_AT_SITE TAVU_DETAIL_ASSERT_GT
#define TAVU_DETAIL_ASSERT_GT(a, b, ...) \
    TAVU_DETAIL_COMPARE(TAVU_DETAIL_RAISE_ASSERTION, Assertion, Greater, a, #a, b, #b, __VA_ARGS__)
#define TAVU_ASSERT_GE TAVU_DETAIL_AT_SITE TAVU_DETAIL_ASSERT_GE
#define TAVU_DETAIL_ASSERT_GE(a, b, ...) \
    TAVU_DETAIL_COMPARE(TAVU_DETAIL_RAISE_ASSERTION, Assertion, GreaterEqual, a, #a, b, #b, __VA_ARGS__)
// |a - b| <= tolerance.
#define TAVU_ASSERT_NEAR TAVU_DETAIL_AT_SITE TAVU_DETAIL_ASSERT_NEAR
#define TAVU_DETAIL_ASSERT_NEAR(a, b, tolerance, ...) \
    TAVU_DETAIL_NEAR(TAVU_DETAIL_RAISE_ASSERTION, Assertion, a, #a, b, #b, tolerance, #tolerance, __VA_ARGS__)
// The statement throws `exception` (or a type derived from it); then optionally a text its what()
// must contain, and after it a format and its values.
#define TAVU_ASSERT_THROWS TAVU_DETAIL_AT_SITE TAVU_DETAIL_ASSERT_THROWS
#define TAVU_DETAIL_ASSERT_THROWS(statement, exception, ...)                                                 \
    TAVU_DETAIL_THROWS(TAVU_DETAIL_RAISE_ASSERTION, Assertion, statement, #statement, exception, #exception, \
                       __VA_ARGS__)
