/*
 * Carries the way a thread's body ended back to the test that started it. An Ending holds the
 * starting test's context, which enter() installs on the current thread. Once the thread is
 * joined, failure_of() turns a stored payload into a message, which join() raises as a panic and
 * finish() records as a failed check.
 */
#include "authoring/test_thread.hpp"

#include "authoring/checks.hpp"
#include "base/overloaded.hpp"

namespace tavu::test {

std::shared_ptr<TestThread::Ending> TestThread::new_ending() {
    auto ending = std::make_shared<Ending>();
    ending->test = current_test_context();
    return ending;
}

SourceLocation TestThread::enter(const Ending& ending) {
    set_test_context(ending.test);
    // An exception from the body is reported where the test is declared, as one from the test's own
    // body would be.
    if (ending.test) return ending.test->declared_at();
    return SourceLocation::from(std::source_location::current());
}

std::optional<std::string> TestThread::failure_of(const Ending& ending) {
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

void TestThread::join(std::source_location location) {
    // Must come before the payload is read, as the thread may still be writing it until it ends.
    thread_.join();
    if (std::optional<std::string> failure = failure_of(*ending_)) panic(std::move(*failure), location);
}

void TestThread::finish() noexcept {
    // After join() the thread is no longer joinable, so a failure that already panicked there is
    // not counted again here.
    if (!thread_.joinable()) return;
#if defined(__cpp_lib_jthread)
    stop_.request_stop();
#endif
    thread_.join();
    // Outside a test the thread's own report, on standard error, is all there is to tell.
    if (std::optional<std::string> failure = failure_of(*ending_); failure && ending_->test) {
        detail::fail_check_of(*ending_->test, std::move(*failure), ending_->details.location);
    }
}

TestThread& TestThread::operator=(TestThread&& other) noexcept {
    if (this != &other) {
        // Runs while ending_ still belongs to the old thread, so its failure goes to the test that
        // started it.
        finish();
        ending_ = std::move(other.ending_);
#if defined(__cpp_lib_jthread)
        stop_ = std::move(other.stop_);
#endif
        thread_ = std::move(other.thread_);
    }
    return *this;
}

TestThread::~TestThread() { finish(); }

}  // namespace tavu::test
