// Panics: how test code fails. A panic carries a payload and the raising site, is reported on the
// raising thread (see panic_report.hpp), and unwinds to the test's boundary (panic_boundary.hpp),
// where it is caught. This header is what test code raises panics with; it names no string type, so
// that every test file can include it for next to nothing.
#pragma once

#include <source_location>
#include <type_traits>
#include <typeinfo>

#include "base/format.hpp"
#include "base/text_ref.hpp"

namespace tavu::test {

// panic and panic_any are objects, not functions, so that a call is located at its opening
// parenthesis with every compiler: a defaulted std::source_location gets that position in a call
// through an object, while in a plain function call some compilers give the name's start instead.

// Raises a panic with a text payload.
struct RaisePanic {
    [[noreturn]] void operator()(const char* message,
                                 std::source_location location = std::source_location::current()) const;
    [[noreturn]] void operator()(const std::string& message,
                                 std::source_location location = std::source_location::current()) const;
};
inline constexpr RaisePanic panic{};

namespace detail {

// A panic whose payload is a value of another type: the value, owned from here on, and how to
// destroy it.
[[noreturn]] void panic_with_value(const std::type_info& type, void* value, void (*destroy)(void* value),
                                   const std::source_location& location);
[[noreturn]] void panic_with_text(TextRef text, const std::source_location& location);

template <class T>
void destroy_value(void* value) {
    delete static_cast<T*>(value);
}

}  // namespace detail

// Raises a panic with a payload of any type: a text's is its text, any other's is reported with a
// placeholder message.
struct RaisePanicAny {
    template <class T>
    [[noreturn]] void operator()(T value, std::source_location location = std::source_location::current()) const {
        if constexpr (char_text<T> || std::is_convertible_v<T, const char*>) {
            detail::panic_with_text(value, location);
        } else {
            detail::panic_with_value(typeid(T), new T(static_cast<T&&>(value)), &detail::destroy_value<T>, location);
        }
    }
};
inline constexpr RaisePanicAny panic_any{};

namespace detail {

// The panics of TAVU_PANIC and TAVU_ASSERT, their messages built here from the pattern and values.
[[noreturn]] void raise_formatted(const std::source_location& location, const FormatArgs& message);
[[noreturn]] void raise_assertion(const std::source_location& location, const char* condition);

template <class... Args>
[[noreturn]] void raise_assertion(const std::source_location& location, const char* /*condition*/, TextRef pattern,
                                  const Args&... args) {
    with_format_args([&](const FormatArgs& message) { raise_formatted(location, message); }, pattern, args...);
    __builtin_unreachable();
}

// Where a panic macro stands: the start of its name. The macros are object-like and take the
// location before their arguments are read: inside a function-like macro's expansion some
// compilers give the position of its closing parenthesis instead.
struct MacroSite {
    std::source_location location;

    template <class... Args>
    [[noreturn]] void raise(TextRef pattern, const Args&... args) const {
        with_format_args([this](const FormatArgs& message) { raise_formatted(location, message); }, pattern, args...);
        __builtin_unreachable();
    }
    // `raise` raises the panic, only on failure.
    template <class Raise>
    void assert_holds(bool holds, Raise&& raise) const {
        if (!holds) raise(location);
    }
};

}  // namespace detail
}  // namespace tavu::test

// The position where the macro is written, as a std::source_location, for operations that take
// one (TestThread::join(TAVU_HERE)). A defaulted std::source_location argument gets its column from
// the compiler, and compilers differ (GCC gives the call's parenthesis, clang the start of the
// expression); inside a macro every compiler gives the macro's own position.
#define TAVU_HERE ::std::source_location::current()

// Panics with a formatted message at the macro's site: TAVU_PANIC("expected {}", 3).
#define TAVU_PANIC ::tavu::test::detail::MacroSite{std::source_location::current()}.raise

// TAVU_ASSERT(condition) or TAVU_ASSERT(condition, "format", args...): panics unless `condition`
// holds, with the formatted message if one is given and "assertion failed: {condition}" otherwise;
// the message is built only on failure.
#define TAVU_ASSERT ::tavu::test::detail::MacroSite{std::source_location::current()}.TAVU_DETAIL_ASSERT
#define TAVU_DETAIL_ASSERT(condition, ...)                                                            \
    assert_holds(static_cast<bool>(condition), [&](const ::std::source_location& tavu_detail_at) {    \
        ::tavu::test::detail::raise_assertion(tavu_detail_at, #condition __VA_OPT__(, ) __VA_ARGS__); \
    })
