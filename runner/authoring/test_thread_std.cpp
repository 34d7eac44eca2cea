#include "authoring/test_thread_std.hpp"

#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "authoring/checks.hpp"
#include "base/overloaded.hpp"
#include "capture/test_context.hpp"
#include "failure/panic_boundary.hpp"

namespace tavu::test {

namespace detail {

// How the body ended, written by the thread before it ends and read after it was joined.
struct ThreadEnding {
    TestContextHandle test;  // of the test that started the thread
    std::optional<PanicPayload> payload;
    EscapeDetails details;
};

}  // namespace detail

namespace {

// On the new thread: joins the starting test, and tells where escaped exceptions are reported.
SourceLocation enter(const detail::ThreadEnding& ending) {
    set_test_context(ending.test);
    // An exception from the body is reported where the test is declared, as one from the test's own
    // body would be.
    if (ending.test) return ending.test->declared_at();
    return SourceLocation::from(std::source_location::current());
}

// After joining: the failure to hand on, if the body ended early.
std::optional<std::string> failure_of(const detail::ThreadEnding& ending) {
    if (!ending.payload) return std::nullopt;
    return std::visit(Overloaded{
                          [](const std::string& text) { return "a thread started by this test panicked: " + text; },
                          [](const OpaquePayload& opaque) {
                              return "a thread started by this test panicked with a value of type `" +
                                     opaque.type_name + "`";
                          },
                      },
                      *ending.payload);
}

void destroy(TestThread::State* state) {
    if (state == nullptr) return;
    delete state->ending;
    delete state;
}

}  // namespace

void TestThread::launch(detail::ThreadBody body) {
    auto* state = new State;
    state->ending = new detail::ThreadEnding{current_test_context(), std::nullopt, {}};
#if defined(__cpp_lib_jthread)
    const void* const token = &state->token;
#else
    const void* const token = nullptr;
#endif
    try {
        state->thread = std::thread([ending = state->ending, body, token] {
            // The body's callable goes with the thread, however the body ends.
            const struct Owned {
                detail::ThreadBody body;
                ~Owned() { body.destroy(body.body); }
            } owned{body};
            const SourceLocation boundary = enter(*ending);
            ending->payload = call_at_boundary([&] { body.run(body.body, token); }, boundary, &ending->details);
        });
    } catch (...) {
        body.destroy(body.body);
        destroy(state);
        throw;
    }
    state_ = state;
}

bool TestThread::joinable() const noexcept { return state_ != nullptr && state_->thread.joinable(); }

void TestThread::join(std::source_location location) {
    if (state_ == nullptr) throw std::system_error(std::make_error_code(std::errc::invalid_argument));
    state_->thread.join();
    if (std::optional<std::string> failure = failure_of(*state_->ending)) panic(*failure, location);
}

void TestThread::finish() noexcept {
    if (state_ == nullptr) return;
    if (state_->thread.joinable()) {
#if defined(__cpp_lib_jthread)
        state_->stop.request_stop();
#endif
        state_->thread.join();
        // Outside a test the thread's own report, on standard error, is all there is to tell.
        const detail::ThreadEnding& ending = *state_->ending;
        if (std::optional<std::string> failure = failure_of(ending); failure && ending.test) {
            detail::fail_check_of(*ending.test, std::move(*failure), ending.details.location);
        }
    }
    destroy(std::exchange(state_, nullptr));
}

TestThread& TestThread::operator=(TestThread&& other) noexcept {
    if (this != &other) {
        finish();
        state_ = std::exchange(other.state_, nullptr);
    }
    return *this;
}

TestThread::~TestThread() { finish(); }

}  // namespace tavu::test
