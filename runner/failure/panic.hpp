// Panics: how test code fails. A panic carries a payload and the raising site, is reported on the
// raising thread (see panic_report.hpp), and unwinds to the test's boundary, where it is caught.
#pragma once

#include <any>
#include <cstdint>
#include <exception>
#include <optional>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "records/panic_payload.hpp"
#include "records/source_location.hpp"
#include "records/test_body.hpp"

namespace tavu::test {

// The exception that carries a panic from the raising site to the test's boundary.
// Its report has already been written when it is thrown.
class PanicException {
public:
    PanicException(PanicPayload payload, SourceLocation location) : payload_(std::move(payload)), location_(location) {}
    const PanicPayload& payload() const& { return payload_; }
    PanicPayload&& payload() && { return std::move(payload_); }
    const SourceLocation& location() const { return location_; }

private:
    PanicPayload payload_;
    SourceLocation location_;
};

// A readable, stable name for a type ("std::vector<int>"), used for opaque payloads.
std::string demangled_type_name(const std::type_info& type);
// Inside a catch handler: the readable type name of the exception being handled.
std::string current_exception_type_name();

// panic and panic_any are objects, not functions, so that a call is located at its opening
// parenthesis with every compiler: a defaulted std::source_location gets that position in a call
// through an object, while in a plain function call some compilers give the name's start instead.

// Raises a panic with a text payload.
struct RaisePanic {
    [[noreturn]] void operator()(std::string message,
                                 std::source_location location = std::source_location::current()) const;
};
inline constexpr RaisePanic panic{};

// Raises a panic with a payload of any other type (reported with a placeholder message).
[[noreturn]] void panic_with_payload(PanicPayload payload, SourceLocation location);
struct RaisePanicAny {
    template <class T>
    [[noreturn]] void operator()(T value, std::source_location location = std::source_location::current()) const {
        if constexpr (std::is_convertible_v<T, std::string_view>) {
            panic(std::string(std::string_view(value)), location);
        } else {
            panic_with_payload(OpaquePayload{demangled_type_name(typeid(T)), std::any(std::move(value))},
                               SourceLocation::from(location));
        }
    }
};
inline constexpr RaisePanicAny panic_any{};

// Makes std::terminate write what an abort in a run with capture needs: the thread's captured
// output first (capture/thread_hooks.hpp), then the abort text of a panic that cannot unwind. Once.
void install_terminate_handler();

namespace detail {

// Where a panic macro stands: the start of its name. The macros are object-like and take the
// location before their arguments are read: inside a function-like macro's expansion some
// compilers give the position of its closing parenthesis instead.
struct MacroSite {
    std::source_location location;

    template <class... Args>
    [[noreturn]] void raise(std::string_view pattern, const Args&... args) const;
    // `message` builds the text, only on failure.
    template <class Message>
    void assert_holds(bool holds, Message&& message) const;
};
}  // namespace detail

// What a boundary can tell, beyond the payload, about a body that did not return normally.
struct EscapeDetails {
    SourceLocation location;                // where the panic was raised (the boundary for the others)
    std::optional<ThrownException> thrown;  // the exception, when one escaped that was not a panic
};

// Runs a body at a test's boundary. Returns the payload when the body panicked, threw any other
// exception (a std::exception gives the text of what(), anything else an opaque payload), or
// returned a failure text (which counts exactly as a panic with that text). `boundary` is where
// an exception that did not come from panic() is reported as raised. `details`, when given, is
// filled in whenever a payload is returned.
template <class Body>
std::optional<PanicPayload> call_at_boundary(Body&& body, SourceLocation boundary, EscapeDetails* details = nullptr);

// "{}" placeholders filled in order with the arguments' stream output: format("{} of {}", 1, 2).
template <class... Args>
std::string format(std::string_view pattern, const Args&... args);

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
#define TAVU_DETAIL_ASSERT(condition, ...)     \
    assert_holds(static_cast<bool>(condition), \
                 [&] { return ::tavu::test::detail::assertion_message(#condition __VA_OPT__(, ) __VA_ARGS__); })

#include "failure/panic_inl.hpp"
