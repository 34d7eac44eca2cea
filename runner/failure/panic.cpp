/*
 * Turns each way of raising a panic into one call of panic_with_payload, which writes the report
 * and then throws. Texts, formatted messages and failed conditions become the std::string
 * alternative of PanicPayload, while other values travel as an OpaquePayload. None of these
 * functions returns.
 */
#include "failure/panic.hpp"

#include <memory>
#include <string>
#include <utility>

#include "failure/panic_boundary.hpp"

namespace tavu::test {

[[gnu::noinline]] void RaisePanic::operator()(const char* message, std::source_location location) const {
    panic_with_payload(PanicPayload{std::in_place_index<0>, message}, SourceLocation::from(location));
}

[[gnu::noinline]] void RaisePanic::operator()(const std::string& message, std::source_location location) const {
    panic_with_payload(PanicPayload{std::in_place_index<0>, message}, SourceLocation::from(location));
}

namespace detail {

void panic_with_value(const std::type_info& type, void* value, void (*destroy)(void* value),
                      const std::source_location& location) {
    // Takes ownership before the type name is built: if that step or the shared_ptr's own
    // allocation throws, `destroy` still runs on the value.
    std::shared_ptr<const void> owned(value, destroy);
    panic_with_payload(OpaquePayload{demangled_type_name(type), std::move(owned), &type},
                       SourceLocation::from(location));
}

void panic_with_text(TextRef text, const std::source_location& location) {
    panic_with_payload(PanicPayload{std::in_place_index<0>, std::string(text.data, text.size)},
                       SourceLocation::from(location));
}

void raise_formatted(const std::source_location& location, const FormatArgs& message) {
    panic_with_payload(PanicPayload{std::in_place_index<0>, format_text(message)}, SourceLocation::from(location));
}

// TAVU_ASSERT(n == 3) without a format ends here and gives "assertion failed: n == 3".
void raise_assertion(const std::source_location& location, const char* condition) {
    panic_with_payload(PanicPayload{std::in_place_index<0>, std::string("assertion failed: ") + condition},
                       SourceLocation::from(location));
}

}  // namespace detail
}  // namespace tavu::test
