#include "failure/panic_boundary.hpp"

#include <cxxabi.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>

#include "base/demangle.hpp"
#include "capture/capture.hpp"
#include "capture/test_context.hpp"
#include "capture/thread_hooks.hpp"
#include "failure/panic_report.hpp"
#include "failure/process_end.hpp"
#include "output/fd_write.hpp"
#include "output/runner_streams.hpp"

namespace tavu::test {
namespace {

std::terminate_handler previous_terminate_handler = nullptr;

// Set once this thread raised a panic while another exception was unwinding it: when that panic
// leaves a destructor, GCC's cleanup calls std::terminate directly, with no exception current.
thread_local bool tls_panicked_while_unwinding = false;

// A panic that cannot unwind (thrown through a noexcept boundary, or out of a destructor during
// unwinding) ends in std::terminate with the panic in flight. Its report was written when it was
// raised; the captured output and the abort text follow, so nothing of it is lost. On a thread
// that a test started, the test is named: the report only names the thread.
[[noreturn]] void on_terminate() {
    const std::type_info* in_flight = abi::__cxa_current_exception_type();
    const TestContextHandle started_by = detail::context_of_started_thread();
    // A worker's supervisor hears of the abort with the test's output in it.
    const bool reported_elsewhere = process_end_reporter() != nullptr;
    if (!reported_elsewhere) detail::flush_capture_before_abort();
    if (started_by && !reported_elsewhere) {
        const int err = detail::runner_stderr_fd();
        detail::write_to_fd(err, "\nthe thread ending the process was started by test `");
        detail::write_to_fd(err, started_by->test_name());
        detail::write_to_fd(err, "`\n");
    }
    const bool panic_in_flight =
        in_flight != nullptr ? *in_flight == typeid(PanicException) : tls_panicked_while_unwinding;
    if (panic_in_flight) {
        detail::write_to_fd(detail::runner_stderr_fd(), "thread caused non-unwinding panic. aborting.\n");
        std::abort();
    }
    if (previous_terminate_handler != nullptr) previous_terminate_handler();
    std::abort();
}

}  // namespace

void install_terminate_handler() {
    static std::once_flag once;
    std::call_once(once, [] { previous_terminate_handler = std::set_terminate(&on_terminate); });
}

std::string demangled_type_name(const std::type_info& type) { return demangle(type.name()); }

std::string current_exception_type_name() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type != nullptr ? demangled_type_name(*type) : "unknown exception";
}

[[gnu::noinline]] void panic_with_payload(PanicPayload payload, SourceLocation location) {
    install_terminate_handler();
    if (std::uncaught_exceptions() > 0) tls_panicked_while_unwinding = true;
    write_panic_report(PanicInfo{payload, location});
    throw PanicException(std::move(payload), location);
}

namespace detail {

[[gnu::noinline]] BodyResult enter_test_body(ErasedBody body) {
    BodyResult result = body.invoke(body.body);
    asm volatile("" ::: "memory");  // keeps this frame on the stack under the body's
    return result;
}

PanicPayload payload_of_foreign_exception(SourceLocation boundary, EscapeDetails* details) {
    const std::string type_name = current_exception_type_name();
    PanicPayload payload = [&] {
        try {
            throw;
        } catch (const std::exception& exception) {
            return PanicPayload{std::in_place_index<0>, exception.what()};
        } catch (const char* text) {
            // Thrown as messages: `throw "text"` and `throw std::string(...)`.
            return PanicPayload{std::in_place_index<0>, text != nullptr ? std::string(text) : std::string()};
        } catch (const std::string& text) {
            return PanicPayload{std::in_place_index<0>, text};
        } catch (...) {
            return PanicPayload{OpaquePayload{type_name, std::make_shared<std::exception_ptr>(std::current_exception()),
                                              &typeid(std::exception_ptr)}};
        }
    }();
    if (details != nullptr) *details = EscapeDetails{boundary, ThrownException{type_name, std::current_exception()}};
    write_panic_report(PanicInfo{payload, boundary});
    return payload;
}

}  // namespace detail
}  // namespace tavu::test
