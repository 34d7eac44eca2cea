// Template definitions for panic_boundary.hpp.
#pragma once

#include <functional>
#include <memory>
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

}  // namespace detail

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
