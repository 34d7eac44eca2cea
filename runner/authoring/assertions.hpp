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
// One line when it fits in 80 columns, otherwise the operands below, one a line, their labels
// aligned on the colon. An operand written as its own value (a literal) is not repeated. Integers
// compare by value whatever their signedness (-1 < 1u holds); two C strings compare as text. The
// optional trailing arguments are a format and its values ("{}" placeholders, as in TAVU_ASSERT).
//
// Only the comparison is compiled where the assertion stands; on failure the operands go by address,
// with the function that shows each, to the library, which builds the message.
#pragma once

#include <source_location>
#include <type_traits>
#include <typeinfo>

#include "authoring/value_printer.hpp"
#include "base/format.hpp"
#include "base/text_ref.hpp"
#include "failure/panic.hpp"

namespace tavu::test::detail {

enum class Comparison { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// An operand as written, the value it had, and how that value is shown.
struct Operand {
    const char* source;
    const void* value;
    void (*print)(std::string& out, const void* value);
};

template <class T>
Operand operand(const char* source, const T& value) {
    return {source, erased_address(value), &print_erased<T>};
}

// |a - b| <= tolerance, with the difference shown after the operands.
struct NearOperands {
    Operand a;
    Operand b;
    Operand tolerance;
    Operand difference;
};

// How a statement that was to throw ended otherwise: it threw nothing, an exception of another type,
// or the type without the text (what it threw, with its what() when it has one). Reported inside the
// handler of what it threw, so that the library can tell what that was.
enum class Thrown { Nothing, OtherType, OtherText, NoTextToSearch };
struct ThrowObservation {
    Thrown thrown;
    const std::type_info* type = nullptr;  // OtherText and NoTextToSearch: the caught exception's
    const char* what = nullptr;            // OtherText
};

// What failed, in the message's first words.
enum class FailureKind { Assertion, Check };

// The failures' messages: "{kind} failed: {condition}", the operands as they were, then the
// formatted context if any; on one line when it fits in 80 columns, otherwise one operand a line.
std::string compare_message(FailureKind kind, Comparison comparison, const Operand& a, const Operand& b,
                            const FormatArgs* context);
std::string near_message(FailureKind kind, const NearOperands& operands, const FormatArgs* context);
std::string throw_message(FailureKind kind, const char* statement, const char* exception, TextRef expected_text,
                          const ThrowObservation& thrown, const FormatArgs* context);

// An assertion's failures, raised as panics (a check's are recorded, checks.hpp).
[[noreturn]] void raise_compare(const std::source_location& site, Comparison comparison, Operand a, Operand b,
                                const FormatArgs* context = nullptr);
[[noreturn]] void raise_near(const std::source_location& site, const NearOperands& operands,
                             const FormatArgs* context = nullptr);
[[noreturn]] void raise_throw(const std::source_location& site, const char* statement, const char* exception,
                              TextRef expected_text, ThrowObservation thrown, const FormatArgs* context = nullptr);

// The same with a format and its values for context.
template <class... Args>
[[noreturn]] void raise_compare(const std::source_location& site, Comparison comparison, Operand a, Operand b,
                                TextRef pattern, const Args&... args) {
    with_format_args([&](const FormatArgs& context) { raise_compare(site, comparison, a, b, &context); }, pattern,
                     args...);
    __builtin_unreachable();
}
template <class... Args>
[[noreturn]] void raise_throw(const std::source_location& site, const char* statement, const char* exception,
                              TextRef expected_text, ThrowObservation thrown, TextRef pattern, const Args&... args) {
    with_format_args(
        [&](const FormatArgs& context) { raise_throw(site, statement, exception, expected_text, thrown, &context); },
        pattern, args...);
    __builtin_unreachable();
}

template <class T>
inline constexpr bool is_ordinary_integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <class T>
inline constexpr bool is_c_string =
    std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>;

// x < y and x == y for integers of any signedness, by value.
template <class X, class Y>
constexpr bool integer_less(X x, Y y) {
    if constexpr (std::is_signed_v<X> == std::is_signed_v<Y>) {
        return x < y;
    } else if constexpr (std::is_signed_v<X>) {
        return x < 0 || std::make_unsigned_t<X>(x) < y;
    } else {
        return y >= 0 && x < std::make_unsigned_t<Y>(y);
    }
}
template <class X, class Y>
constexpr bool integer_equal(X x, Y y) {
    if constexpr (std::is_signed_v<X> == std::is_signed_v<Y>) {
        return x == y;
    } else if constexpr (std::is_signed_v<X>) {
        return x >= 0 && std::make_unsigned_t<X>(x) == y;
    } else {
        return y >= 0 && x == std::make_unsigned_t<Y>(y);
    }
}

// Whether `order` (negative, zero or positive, as a three-way comparison gives it) satisfies C.
template <Comparison C>
constexpr bool order_holds(int order) {
    switch (C) {
        case Comparison::Equal: return order == 0;
        case Comparison::NotEqual: return order != 0;
        case Comparison::Less: return order < 0;
        case Comparison::LessEqual: return order <= 0;
        case Comparison::Greater: return order > 0;
        case Comparison::GreaterEqual: return order >= 0;
    }
    return false;
}

template <Comparison C, class A, class B>
bool holds(const A& a, const B& b) {
    if constexpr (is_ordinary_integer<A> && is_ordinary_integer<B>) {
        // + turns characters into integers; the values are not converted.
        const auto x = +a;
        const auto y = +b;
        return order_holds<C>(integer_less(x, y) ? -1 : integer_equal(x, y) ? 0 : 1);
    } else if constexpr (is_c_string<A> && is_c_string<B>) {
        const char* const x = a;
        const char* const y = b;
        // A null pointer orders before any text; two texts byte by byte.
        if (x == nullptr || y == nullptr) return order_holds<C>((x == nullptr ? 0 : 1) - (y == nullptr ? 0 : 1));
        return order_holds<C>(__builtin_strcmp(x, y));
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

// |a - b| <= tolerance, for any types with - and <= (integers, floating point, durations); NaN never is.
template <class A, class B, class T>
bool is_near(const A& a, const B& b, const T& tolerance) {
    return (a > b ? a - b : b - a) <= tolerance;
}

// Calls `fail` with the operands, the difference among them.
template <class A, class B, class T, class Fail>
void near_failed(const char* a_source, const A& a, const char* b_source, const B& b, const char* tolerance_source,
                 const T& tolerance, Fail&& fail) {
    const auto difference = a > b ? a - b : b - a;
    fail(NearOperands{operand(a_source, a), operand(b_source, b), operand(tolerance_source, tolerance),
                      operand("difference", difference)});
}

template <class... Args>
[[noreturn]] void raise_near(const std::source_location& site, const NearOperands& operands, TextRef pattern,
                             const Args&... args) {
    with_format_args([&](const FormatArgs& context) { raise_near(site, operands, &context); }, pattern, args...);
    __builtin_unreachable();
}

bool text_contains(const char* text, TextRef part);

// Runs the statement; calls `fail` unless it threw an E (with `expected_text` in its what(), when
// given).
template <class E, class Statement, class Fail>
void observe_throw(Statement&& statement, TextRef expected_text, Fail&& fail) {
    try {
        statement();
    } catch (const E& exception) {
        if constexpr (requires { static_cast<const char*>(exception.what()); }) {
            const char* const what = exception.what();
            if (!expected_text.present() || text_contains(what, expected_text)) return;
            fail(ThrowObservation{Thrown::OtherText, &typeid(exception), what});
        } else {
            if (!expected_text.present()) return;
            fail(ThrowObservation{Thrown::NoTextToSearch, &typeid(exception)});
        }
        return;
    } catch (...) {
        fail(ThrowObservation{Thrown::OtherType});
        return;
    }
    fail(ThrowObservation{Thrown::Nothing});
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

// Operands come with their text as written: stringified by the public macro, before any macro in
// them is expanded. `fail` is raise_* for assertions and record_* for checks.
#define TAVU_DETAIL_COMPARE(fail, comparison, a, a_text, b, b_text, ...)                                             \
    do {                                                                                                             \
        const auto& tavu_detail_a = (a);                                                                             \
        const auto& tavu_detail_b = (b);                                                                             \
        if (!::tavu::test::detail::holds<::tavu::test::detail::Comparison::comparison>(tavu_detail_a,                \
                                                                                       tavu_detail_b)) {             \
            ::tavu::test::detail::fail##_compare(tavu_detail_site, ::tavu::test::detail::Comparison::comparison,     \
                                                 ::tavu::test::detail::operand(a_text, tavu_detail_a),               \
                                                 ::tavu::test::detail::operand(b_text, tavu_detail_b) __VA_OPT__(, ) \
                                                     __VA_ARGS__);                                                   \
        }                                                                                                            \
    } while (false)

#define TAVU_DETAIL_NEAR(fail, a, a_text, b, b_text, tolerance, tolerance_text, ...)                    \
    do {                                                                                                \
        const auto& tavu_detail_a = (a);                                                                \
        const auto& tavu_detail_b = (b);                                                                \
        const auto& tavu_detail_tolerance = (tolerance);                                                \
        if (!::tavu::test::detail::is_near(tavu_detail_a, tavu_detail_b, tavu_detail_tolerance)) {      \
            ::tavu::test::detail::near_failed(                                                          \
                a_text, tavu_detail_a, b_text, tavu_detail_b, tolerance_text, tavu_detail_tolerance,    \
                [&](const ::tavu::test::detail::NearOperands& tavu_detail_operands) {                   \
                    ::tavu::test::detail::fail##_near(tavu_detail_site,                                 \
                                                      tavu_detail_operands __VA_OPT__(, ) __VA_ARGS__); \
                });                                                                                     \
        }                                                                                               \
    } while (false)

#define TAVU_DETAIL_THROWS(fail, statement, statement_text, exception, exception_text, ...)       \
    do {                                                                                          \
        const ::tavu::test::TextRef tavu_detail_text{__VA_OPT__(TAVU_DETAIL_FIRST(__VA_ARGS__))}; \
        ::tavu::test::detail::observe_throw<exception>(                                           \
            [&] { statement; }, tavu_detail_text,                                                 \
            [&](const ::tavu::test::detail::ThrowObservation& tavu_detail_thrown) {               \
                ::tavu::test::detail::fail##_throw(                                               \
                    tavu_detail_site, statement_text, exception_text, tavu_detail_text,           \
                    tavu_detail_thrown __VA_OPT__(TAVU_DETAIL_AFTER_FIRST(__VA_ARGS__)));         \
            });                                                                                   \
    } while (false)

// a == b, a != b, a < b, a <= b, a > b, a >= b; then optionally a format and its values.
#define TAVU_ASSERT_EQ TAVU_DETAIL_AT_SITE TAVU_DETAIL_ASSERT_EQ
#define TAVU_DETAIL_ASSERT_EQ(a, b, ...) TAVU_DETAIL_COMPARE(raise, Equal, a, #a, b, #b, __VA_ARGS__)
#define TAVU_ASSERT_NE TAVU_DETAIL_AT_SITE TAVU_DETAIL_ASSERT_NE
#define TAVU_DETAIL_ASSERT_NE(a, b, ...) TAVU_DETAIL_COMPARE(raise, NotEqual, a, #a, b, #b, __VA_ARGS__)
#define TAVU_ASSERT_LT TAVU_DETAIL_AT_SITE TAVU_DETAIL_ASSERT_LT
#define TAVU_DETAIL_ASSERT_LT(a, b, ...) TAVU_DETAIL_COMPARE(raise, Less, a, #a, b, #b, __VA_ARGS__)
#define TAVU_ASSERT_LE TAVU_DETAIL_AT_SITE TAVU_DETAIL_ASSERT_LE
#define TAVU_DETAIL_ASSERT_LE(a, b, ...) TAVU_DETAIL_COMPARE(raise, LessEqual, a, #a, b, #b, __VA_ARGS__)
#define TAVU_ASSERT_GT TAVU_DETAIL_AT_SITE TAVU_DETAIL_ASSERT_GT
#define TAVU_DETAIL_ASSERT_GT(a, b, ...) TAVU_DETAIL_COMPARE(raise, Greater, a, #a, b, #b, __VA_ARGS__)
#define TAVU_ASSERT_GE TAVU_DETAIL_AT_SITE TAVU_DETAIL_ASSERT_GE
#define TAVU_DETAIL_ASSERT_GE(a, b, ...) TAVU_DETAIL_COMPARE(raise, GreaterEqual, a, #a, b, #b, __VA_ARGS__)
// |a - b| <= tolerance.
#define TAVU_ASSERT_NEAR TAVU_DETAIL_AT_SITE TAVU_DETAIL_ASSERT_NEAR
#define TAVU_DETAIL_ASSERT_NEAR(a, b, tolerance, ...) \
    TAVU_DETAIL_NEAR(raise, a, #a, b, #b, tolerance, #tolerance, __VA_ARGS__)
// The statement throws `exception` (or a type derived from it); then optionally a text its what()
// must contain, and after it a format and its values.
#define TAVU_ASSERT_THROWS TAVU_DETAIL_AT_SITE TAVU_DETAIL_ASSERT_THROWS
#define TAVU_DETAIL_ASSERT_THROWS(statement, exception, ...) \
    TAVU_DETAIL_THROWS(raise, statement, #statement, exception, #exception, __VA_ARGS__)
