/*
 * Ties what a thread prints or fails to the test it works for. Lookups read one thread-local raw
 * pointer, set either along with an owning handle or alone when a context is lent. Output follows
 * that pointer to the context's buffer, or goes to standard error when there is no context or no
 * buffer. The capture-target functions sit on top of the context ones, so setting a target
 * replaces the thread's whole context, name and failed checks included.
 */
#include "capture/test_context.hpp"

#include <unistd.h>

#include <utility>

#include "output/fd_write.hpp"

namespace tavu::test {
namespace {

// What readers look at: plain data, so a thread that only lends a context registers no exit handler.
thread_local TestContext* tls_context = nullptr;
// The reference of a thread that owns its context, touched only by set_test_context and
// take_test_context: a thread that gets there has an exit handler that lets it go.
thread_local TestContextHandle tls_owned_context;

}  // namespace

namespace {

std::string name_then_file(std::string_view test_name, std::string_view file) {
    std::string text;
    // One reservation covers both parts. "adds" and "a.cpp" become "addsa.cpp", and the stored
    // name size 4 is what splits them again.
    text.reserve(test_name.size() + file.size());
    text.append(test_name).append(file);
    return text;
}

}  // namespace

TestContext::TestContext(std::string_view test_name, SourceLocation declared_at, Output output)
    : text_(name_then_file(test_name, declared_at.file)),
      name_size_(test_name.size()),
      declared_line_(declared_at.line),
      declared_column_(declared_at.column),
      capture_(output == Output::Captured ? &own_capture_ : nullptr) {}

TestContext::TestContext(std::string_view test_name, SourceLocation declared_at, CaptureTarget capture)
    : text_(name_then_file(test_name, declared_at.file)),
      name_size_(test_name.size()),
      declared_line_(declared_at.line),
      declared_column_(declared_at.column),
      shared_capture_(std::move(capture)),
      capture_(shared_capture_.get()) {}

CaptureTarget TestContext::capture_target() const {
    if (capture_ == nullptr || shared_capture_) return shared_capture_;
    // Points at the buffer but shares ownership of the whole context. The context must already be
    // held by a shared_ptr, or shared_from_this() throws std::bad_weak_ptr.
    return CaptureTarget(shared_from_this(), capture_);
}

void TestContext::record_failed_check(std::string message, SourceLocation site) {
    const std::lock_guard lock(mutex_);
    // Three failures leave a count of 3 and the details of whichever took the lock first.
    if (++failed_.count == 1) {
        failed_.first = FailedCheck{std::move(message), std::string(site.file), site.line, site.column};
    }
    // Stored while the lock is held, so it never falls behind a later count. A reader that sees
    // zero skips the mutex.
    failed_count_.store(failed_.count, std::memory_order_release);
}

TestContext::FailedChecks TestContext::failed_checks() const {
    if (failed_count_.load(std::memory_order_acquire) == 0) return {};
    const std::lock_guard lock(mutex_);
    return failed_;
}

TestContextHandle current_test_context() { return tls_context != nullptr ? tls_context->shared_from_this() : nullptr; }

void set_test_context(TestContextHandle context) {
    // The raw pointer is read before the move empties `context`.
    tls_context = context.get();
    tls_owned_context = std::move(context);
}

TestContextHandle take_test_context() {
    TestContextHandle context = current_test_context();
    tls_context = nullptr;
    // A thread without a context never touches the owning handle here, so it registers no exit
    // handler for it.
    if (context) tls_owned_context.reset();
    return context;
}

void TestContext::write_output(std::string_view bytes) const {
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

CaptureTarget current_capture_target() {
    const TestContext* const context = detail::current_test_context_pointer();
    return context != nullptr ? context->capture_target() : nullptr;
}

void set_capture_target(CaptureTarget target) {
    set_test_context(target ? std::make_shared<TestContext>(std::string_view(), SourceLocation{}, std::move(target))
                            : nullptr);
}

CaptureTarget take_capture_target() {
    // The local handle dies on return; a target in the context's own buffer keeps the context
    // alive by itself.
    const TestContextHandle context = take_test_context();
    return context ? context->capture_target() : nullptr;
}

namespace detail {

CaptureBuffer* current_capture_buffer() noexcept {
    const TestContext* const context = current_test_context_pointer();
    return context != nullptr ? context->capture() : nullptr;
}

TestContext* current_test_context_pointer() noexcept { return tls_context; }

void lend_test_context(TestContext* context) noexcept { tls_context = context; }

}  // namespace detail
}  // namespace tavu::test
