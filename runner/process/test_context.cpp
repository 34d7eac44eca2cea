/*
 * Ties a test's failed checks and output to the threads working for it, through a handle each
 * thread stores for itself. Threads holding the same context share its failure record, which a
 * mutex guards. Printed bytes go through the thread's context to its capture buffer, or straight
 * to descriptor 2 when either is absent.
 */
#include "tavu/process/test_context.hpp"

#include <unistd.h>

#include <utility>

#include "tavu/process/fd_write.hpp"

namespace tavu::test {
namespace {

thread_local TestContextHandle tls_test_context;

}  // namespace

TestContext::TestContext(std::string test_name, SourceLocation declared_at, CaptureTarget capture)
    : test_name_(std::move(test_name)),
      declared_file_(declared_at.file),
      declared_line_(declared_at.line),
      declared_column_(declared_at.column),
      capture_(std::move(capture)) {}

void TestContext::record_failed_check(std::string message, SourceLocation site) {
    const std::lock_guard lock(mutex_);
    // Only the first failure keeps its text and place: after three, count is 3 and first still
    // describes number one.
    if (++failed_.count == 1) {
        failed_.first = FailedCheck{std::move(message), std::string(site.file), site.line, site.column};
    }
}

TestContext::FailedChecks TestContext::failed_checks() const {
    const std::lock_guard lock(mutex_);
    return failed_;
}

TestContextHandle current_test_context() { return tls_test_context; }

void set_test_context(TestContextHandle context) { tls_test_context = std::move(context); }

TestContextHandle take_test_context() { return std::exchange(tls_test_context, nullptr); }

void TestContext::write_output(std::string_view bytes) const {
    // No lock on mutex_ here: the buffer takes its own.
    if (capture_) {
        capture_->append(bytes);
    } else {
        detail::write_to_fd(STDERR_FILENO, bytes);
    }
}

void write_test_output(std::string_view bytes) {
    if (const TestContext* const context = detail::current_test_context_pointer()) {
        context->write_output(bytes);
    } else {
        detail::write_to_fd(STDERR_FILENO, bytes);
    }
}

namespace detail {

TestContext* current_test_context_pointer() noexcept { return tls_test_context.get(); }

}  // namespace detail
}  // namespace tavu::test
