// What the threads of one running test share: the test's name and declaration site, where their
// output goes, and the checks that failed so far. A test's worker sets it; threads the test creates
// inherit it (see thread_hooks.hpp), so whatever they print or fail counts for that test.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "capture/capture.hpp"
#include "records/source_location.hpp"

namespace tavu::test {

class TestContext : public std::enable_shared_from_this<TestContext> {
public:
    struct FailedCheck {
        std::string message;
        std::string file;
        std::uint32_t line = 0;
        std::uint32_t column = 0;
    };
    struct FailedChecks {
        std::size_t count = 0;
        std::optional<FailedCheck> first;
    };
    enum class Output { Uncaptured, Captured };

    // A test's own context: captured output goes to a buffer it holds itself (one allocation with it).
    TestContext(std::string_view test_name, SourceLocation declared_at, Output output);
    // A context whose output goes to `capture` (null: it is not captured).
    TestContext(std::string_view test_name, SourceLocation declared_at, CaptureTarget capture);

    std::string_view test_name() const { return std::string_view(text_).substr(0, name_size_); }
    // The test's declaration (its file owned by this context).
    SourceLocation declared_at() const {
        return {std::string_view(text_).substr(name_size_), declared_line_, declared_column_};
    }
    // Where its output goes, for as long as the context lives (null when it is not captured).
    CaptureBuffer* capture() const { return capture_; }
    // The same, held: a buffer of the context's own keeps the context alive.
    CaptureTarget capture_target() const;
    // Writes to this test's capture target, or to standard error unbuffered when it has none.
    void write_output(std::string_view bytes) const;

    // Safe from any of the test's threads.
    void record_failed_check(std::string message, SourceLocation site);
    // Reads without taking the lock while none failed: a test's worker asks once for every test, and
    // what it writes the loop's thread would fetch again when it frees the context.
    FailedChecks failed_checks() const;

private:
    const std::string text_;  // the name, then the declaration's file: one allocation for both
    const std::size_t name_size_;
    const std::uint32_t declared_line_;
    const std::uint32_t declared_column_;
    mutable CaptureBuffer own_capture_;  // used when the context captures into a buffer of its own
    const CaptureTarget shared_capture_;
    CaptureBuffer* const capture_;
    mutable std::mutex mutex_;
    FailedChecks failed_;
    std::atomic<std::size_t> failed_count_{0};  // failed_.count, readable without the lock
};

using TestContextHandle = std::shared_ptr<TestContext>;

// The calling thread's test context (null outside tests).
TestContextHandle current_test_context();
void set_test_context(TestContextHandle context);
// Removes and returns the calling thread's test context.
TestContextHandle take_test_context();

// The capture target of the calling thread's test context (null when it prints to the terminal).
CaptureTarget current_capture_target();
// Gives the calling thread a test context of its own, without a name, that captures into `target`;
// null takes the thread's context away.
void set_capture_target(CaptureTarget target);
// Removes the calling thread's test context and returns its capture target.
CaptureTarget take_capture_target();

// Writes to the calling thread's capture target, or to standard error unbuffered when it has none.
void write_test_output(std::string_view bytes);

namespace detail {

// The calling thread's capture buffer without touching its reference count (null when none).
CaptureBuffer* current_capture_buffer() noexcept;

// The calling thread's test context without touching its reference count (null when none).
TestContext* current_test_context_pointer() noexcept;

// Makes `context` the calling thread's test context without a reference of the thread's own: the
// caller keeps it alive until it lends null. A test's worker does so, so that it neither allocates
// nor leaves a thread-exit handler behind. take_test_context() still hands out a lent context.
void lend_test_context(TestContext* context) noexcept;

}  // namespace detail
}  // namespace tavu::test
