// Checks: the assertions' twins that let the test go on. A failed check writes its message, after
// its site, into the test's output at once (so it stands in order with what the test prints) and
// counts for the test, also from threads the test started; a test whose body ends with failed
// checks fails, with a panic that counts them and repeats the first.
//
//   TAVU_CHECK_EQ(total(cart), 30);
//     runner/tests/cart.cpp:12:5: check failed: total(cart) == 30 (total(cart): 27)
#pragma once

#include <source_location>
#include <string>

#include "authoring/assertions.hpp"
#include "capture/test_context.hpp"
#include "failure/panic.hpp"

namespace tavu::test::detail {

// Records a failed check for the calling thread's test. Outside any test there is nothing to
// count it, so it panics instead.
void fail_check(std::string message, SourceLocation site);
// Records a failed check for `test`, whichever thread calls.
void fail_check_of(TestContext& test, std::string message, SourceLocation site);

inline std::string check_message(std::string_view condition) { return "check failed: " + std::string(condition); }
template <class... Args>
std::string check_message(std::string_view /*condition*/, std::string_view pattern, const Args&... args) {
    return format(pattern, args...);
}

}  // namespace tavu::test::detail

#define TAVU_DETAIL_RAISE_CHECK(message) \
    ::tavu::test::detail::fail_check(message, ::tavu::test::SourceLocation::from(tavu_detail_site))

// Fails the check unless `condition` holds, with the formatted message if one is given and
// "check failed: {condition}" otherwise.
#define TAVU_CHECK TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK
#define TAVU_DETAIL_CHECK(condition, ...)                                                                        \
    do {                                                                                                         \
        if (!(condition))                                                                                        \
            TAVU_DETAIL_RAISE_CHECK(::tavu::test::detail::check_message(#condition __VA_OPT__(, ) __VA_ARGS__)); \
    } while (false)

#define TAVU_CHECK_EQ TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK_EQ
#define TAVU_DETAIL_CHECK_EQ(a, b, ...) \
    TAVU_DETAIL_COMPARE(TAVU_DETAIL_RAISE_CHECK, Check, Equal, a, #a, b, #b, __VA_ARGS__)
#define TAVU_CHECK_NE TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK_NE
#define TAVU_DETAIL_CHECK_NE(a, b, ...) \
    TAVU_DETAIL_COMPARE(TAVU_DETAIL_RAISE_CHECK, Check, NotEqual, a, #a, b, #b, __VA_ARGS__)
#define TAVU_CHECK_LT TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK_LT
#define TAVU_DETAIL_CHECK_LT(a, b, ...) \
    TAVU_DETAIL_COMPARE(TAVU_DETAIL_RAISE_CHECK, Check, Less, a, #a, b, #b, __VA_ARGS__)
#define TAVU_CHECK_LE TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK_LE
#define TAVU_DETAIL_CHECK_LE(a, b, ...) \
    TAVU_DETAIL_COMPARE(TAVU_DETAIL_RAISE_CHECK, Check, LessEqual, a, #a, b, #b, __VA_ARGS__)
#define TAVU_CHECK_GT TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK_GT
#define TAVU_DETAIL_CHECK_GT(a, b, ...) \
    TAVU_DETAIL_COMPARE(TAVU_DETAIL_RAISE_CHECK, Check, Greater, a, #a, b, #b, __VA_ARGS__)
#define TAVU_CHECK_GE TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK_GE
#define TAVU_DETAIL_CHECK_GE(a, b, ...) \
    TAVU_DETAIL_COMPARE(TAVU_DETAIL_RAISE_CHECK, Check, GreaterEqual, a, #a, b, #b, __VA_ARGS__)
#define TAVU_CHECK_NEAR TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK_NEAR
#define TAVU_DETAIL_CHECK_NEAR(a, b, tolerance, ...) \
    TAVU_DETAIL_NEAR(TAVU_DETAIL_RAISE_CHECK, Check, a, #a, b, #b, tolerance, #tolerance, __VA_ARGS__)
#define TAVU_CHECK_THROWS TAVU_DETAIL_AT_SITE TAVU_DETAIL_CHECK_THROWS
#define TAVU_DETAIL_CHECK_THROWS(statement, exception, ...) \
    TAVU_DETAIL_THROWS(TAVU_DETAIL_RAISE_CHECK, Check, statement, #statement, exception, #exception, __VA_ARGS__)
