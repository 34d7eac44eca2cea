// Checks: the assertions' twins that let the test go on. A failed check writes its message, after
// its site, into the test's output at once (so it stands in order with what the test prints) and
// counts for the test, also from threads the test started; a test whose body ends with failed
// checks fails, with a panic that counts them and repeats the first.
//
//   TAVU_CHECK_EQ(total(cart), 30);
//     runner/tests/cart.cpp:12:5: check failed: total(cart) == 30 (total(cart): 27)
#pragma once

#include <source_location>

#include "authoring/assertions.hpp"
#include "base/format.hpp"
#include "base/text_ref.hpp"

namespace tavu::test {

class TestContext;      // capture/test_context.hpp
struct SourceLocation;  // records/source_location.hpp

namespace detail {

// Records a failed check for `test`, whichever thread calls: its message after its site in the
// test's output, and the count.
void fail_check_of(TestContext& test, std::string message, SourceLocation site);

// Records a failed check for the calling thread's test: "check failed: {condition}", or the
// formatted message. Outside any test there is nothing to count it, so it panics instead.
void record_check(const std::source_location& site, const char* condition);
void record_formatted_check(const std::source_location& site, const FormatArgs& message);

template <class... Args>
void record_check(const std::source_location& site, const char* /*condition*/, TextRef pattern, const Args&... args) {
    with_format_args([&](const FormatArgs& message) { record_formatted_check(site, message); }, pattern, args...);
}

// A check's failures of comparisons, nearness and throws (their messages as the assertions' are).
void record_compare(const std::source_location& site, Comparison comparison, Operand a, Operand b,
                    const FormatArgs* context = nullptr);
void record_near(const std::source_location& site, const NearOperands& operands, const FormatArgs* context = nullptr);
void record_throw(const std::source_location& site, const char* statement, const char* exception, TextRef expected_text,
                  ThrowObservation thrown, const FormatArgs* context = nullptr);

template <class... Args>
void record_compare(const std::source_location& site, Comparison comparison, Operand a, Operand b, TextRef pattern,
                    const Args&... args) {
    with_format_args([&](const FormatArgs& context) { record_compare(site, comparison, a, b, &context); }, pattern,
                     args...);
}
template <class... Args>
void record_near(const std::source_location& site, const NearOperands& operands, TextRef pattern, const Args&... args) {
    with_format_args([&](const FormatArgs& context) { record_near(site, operands, &context); }, pattern, args...);
}
template <class... Args>
void record_throw(const std::source_location& site, const char* statement, const char* exception, TextRef expected_text,
                  ThrowObservation thrown, TextRef pattern, const Args&... args) {
    with_format_args(
        [&](const FormatArgs& context) { record_throw(site, statement, exception, expected_text, thrown, &context); },
        pattern, args...);
}

}  // namespace detail
}  // namespace tavu::test

// Fails the check unless `condition` holds, with the formatted message if one is given and
// "check failed: {condition}" otherwise.
#define TAVU_CHECK TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK
#define TAVU_DETAIL_CHECK(condition, ...)                                                                              \
    do {                                                                                                               \
        if (!(condition)) ::tavu::test::detail::record_check(tavu_detail_site, #condition __VA_OPT__(, ) __VA_ARGS__); \
    } while (false)

#define TAVU_CHECK_EQ TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK_EQ
#define TAVU_DETAIL_CHECK_EQ(a, b, ...) TAVU_DETAIL_COMPARE(record, Equal, a, #a, b, #b, __VA_ARGS__)
#define TAVU_CHECK_NE TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK_NE
#define TAVU_DETAIL_CHECK_NE(a, b, ...) TAVU_DETAIL_COMPARE(record, NotEqual, a, #a, b, #b, __VA_ARGS__)
#define TAVU_CHECK_LT TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK_LT
#define TAVU_DETAIL_CHECK_LT(a, b, ...) TAVU_DETAIL_COMPARE(record, Less, a, #a, b, #b, __VA_ARGS__)
#define TAVU_CHECK_LE TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK_LE
#define TAVU_DETAIL_CHECK_LE(a, b, ...) TAVU_DETAIL_COMPARE(record, LessEqual, a, #a, b, #b, __VA_ARGS__)
#define TAVU_CHECK_GT TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK_GT
#define TAVU_DETAIL_CHECK_GT(a, b, ...) TAVU_DETAIL_COMPARE(record, Greater, a, #a, b, #b, __VA_ARGS__)
#define TAVU_CHECK_GE TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK_GE
#define TAVU_DETAIL_CHECK_GE(a, b, ...) TAVU_DETAIL_COMPARE(record, GreaterEqual, a, #a, b, #b, __VA_ARGS__)
#define TAVU_CHECK_NEAR TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK_NEAR
#define TAVU_DETAIL_CHECK_NEAR(a, b, tolerance, ...) \
    TAVU_DETAIL_NEAR(record, a, #a, b, #b, tolerance, #tolerance, __VA_ARGS__)
#define TAVU_CHECK_THROWS TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK_THROWS
#define TAVU_DETAIL_CHECK_THROWS(statement, exception, ...) \
    TAVU_DETAIL_THROWS(record, statement, #statement, exception, #exception, __VA_ARGS__)
