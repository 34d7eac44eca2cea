// Template definitions for panic.hpp.
#pragma once

#include <functional>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/standard_library.hpp"

namespace tavu::test {
namespace detail {

// A body with its type erased, so that one non-template frame marks where test code starts.
struct ErasedBody {
    BodyResult (*invoke)(void* body);
    void* body;
};

// Calls the body; backtraces end their short form at this frame (and at invoke_test_body).
BodyResult enter_test_body(ErasedBody body);

template <class Body>
[[gnu::noinline]] BodyResult invoke_test_body(void* erased) {
    Body& body = *static_cast<Body*>(erased);
    if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
        std::invoke(body);
        // Code after the call keeps it from becoming a tail call, so this frame stays visible.
        asm volatile("" ::: "memory");
        return BodyResult::success();
    } else {
        static_assert(std::is_convertible_v<std::invoke_result_t<Body&>, BodyResult>,
                      "a test body returns void or BodyResult");
        BodyResult result = std::invoke(body);
        asm volatile("" ::: "memory");
        return result;
    }
}

// Inside a catch handler: the payload of the exception being handled, which did not come from a
// panic. Its report is written first, located at `boundary`. Fills `details` when given.
PanicPayload payload_of_foreign_exception(SourceLocation boundary, EscapeDetails* details);

template <class First, class... Rest>
void fill_placeholders(std::ostringstream& out, std::string_view pattern, const First& first, const Rest&... rest) {
    const std::size_t at = pattern.find("{}");
    if (at == std::string_view::npos) {
        out << pattern;  // more arguments than placeholders: the rest are not shown
        return;
    }
    out << pattern.substr(0, at) << first;
    if constexpr (sizeof...(Rest) == 0) {
        out << pattern.substr(at + 2);
    } else {
        fill_placeholders(out, pattern.substr(at + 2), rest...);
    }
}

inline std::string assertion_message(std::string_view condition) {
    return "assertion failed: " + std::string(condition);
}

template <class... Args>
std::string assertion_message(std::string_view /*condition*/, std::string_view pattern, const Args&... args) {
    return format(pattern, args...);
}

template <class... Args>
void MacroSite::raise(std::string_view pattern, const Args&... args) const {
    panic(format(pattern, args...), location);
}

template <class Message>
void MacroSite::assert_holds(bool holds, Message&& message) const {
    if (!holds) panic(std::forward<Message>(message)(), location);
}

}  // namespace detail

template <class... Args>
std::string format(std::string_view pattern, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return std::string(pattern);
    } else {
        std::ostringstream out;
        // Numbers read alike whatever global locale a test installed.
        out.imbue(std::locale::classic());
        detail::fill_placeholders(out, pattern, args...);
        return std::move(out).str();
    }
}

template <class Body>
std::optional<PanicPayload> call_at_boundary(Body&& body, SourceLocation boundary, EscapeDetails* details) {
    using Plain = std::remove_reference_t<Body>;
    const detail::ErasedBody erased{&detail::invoke_test_body<Plain>,
                                    const_cast<void*>(static_cast<const void*>(std::addressof(body)))};
    try {
        BodyResult result = detail::enter_test_body(erased);
        if (result.ok()) return std::nullopt;
        if (details != nullptr) *details = EscapeDetails{boundary, std::nullopt};
        return PanicPayload{std::in_place_index<0>, *result.failure_text()};
    } catch (PanicException& panic) {
        if (details != nullptr) *details = EscapeDetails{panic.location(), std::nullopt};
        return std::move(panic).payload();
    } catch (ForcedUnwind&) {
        throw;  // thread cancellation must finish unwinding
    } catch (...) {
        return detail::payload_of_foreign_exception(boundary, details);
    }
}

}  // namespace tavu::test
