// Where panics end: the exception that carries one from its site to the test's boundary, and the
// boundary that catches it (or any other exception) and hands on what the body left behind.
#pragma once

#include <optional>
#include <string>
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

// Raises a panic with any payload (a payload that is not text is reported with a placeholder message).
[[noreturn]] void panic_with_payload(PanicPayload payload, SourceLocation location);

// Makes std::terminate write what an abort in a run with capture needs: the thread's captured
// output first (capture/thread_hooks.hpp), then the abort text of a panic that cannot unwind. Once.
void install_terminate_handler();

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

}  // namespace tavu::test

#include "failure/panic_boundary_inl.hpp"
