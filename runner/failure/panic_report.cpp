/*
 * Writes a panic's report on the raising thread: a header with thread, place and message, then a
 * backtrace, a one-time hint or nothing more. write_panic_report chooses the backtrace mode first,
 * then holds a process-wide lock while it writes, so reports of different threads do not mix. A
 * thread-local flag marks a report in progress; a second panic on that thread aborts the process
 * instead of reporting again.
 */
#include "failure/panic_report.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>

#include "base/numbers.hpp"
#include "base/overloaded.hpp"
#include "capture/output_dispatch.hpp"
#include "capture/test_context.hpp"
#include "capture/thread_hooks.hpp"
#include "capture/thread_identity.hpp"
#include "failure/backtrace.hpp"
#include "output/fd_write.hpp"

namespace tavu::test {
namespace {

// Off may still print the hint about TAVU_BACKTRACE, while None prints nothing after the header.
// configured_mode never returns None; it comes only from suppress_backtrace.
enum class BacktraceMode { Off, Short, Full, None };

// The environment variable that chooses backtraces.
constexpr std::string_view ENABLE_BACKTRACE_NOTE =
    "note: run with `TAVU_BACKTRACE=1` environment variable to display a backtrace\n";
constexpr std::string_view OMITTED_DETAILS_NOTE =
    "note: Some details are omitted, run with `TAVU_BACKTRACE=full` for a verbose backtrace.\n";
constexpr std::string_view OPAQUE_PAYLOAD_MESSAGE = "opaque panic payload (not text)";
constexpr std::size_t HEADER_BUFFER_BYTES = 512;

BacktraceMode configured_mode() {
    // 0: not read yet; otherwise the mode plus one. Concurrent first readers see the same environment.
    static std::atomic<int> cached{0};
    // Relaxed order is enough because this one integer is all that threads share here. Full, for
    // example, has the value 2 and is cached as 3.
    const int known = cached.load(std::memory_order_relaxed);
    if (known != 0) return static_cast<BacktraceMode>(known - 1);
    BacktraceMode mode = BacktraceMode::Off;
    if (const char* value = std::getenv(ENV_BACKTRACE)) {
        const std::string_view text(value);
        // The match is exact, so "FULL" selects Short.
        mode = text == "0" ? BacktraceMode::Off : text == "full" ? BacktraceMode::Full : BacktraceMode::Short;
    }
    cached.store(static_cast<int>(mode) + 1, std::memory_order_relaxed);
    return mode;
}

// Shared by all threads, and used up only by a report in mode Off.
std::atomic<bool> enable_backtrace_note_pending{true};

std::mutex& report_lock() {
    static std::mutex lock;
    return lock;
}

thread_local bool tls_reporting = false;

// Where a report goes: the thread's capture buffer, else standard error unbuffered.
struct ReportDestination {
    void write(std::string_view bytes) const { write_test_output(bytes); }
};

// The view points into the payload's own string, so the payload must outlive it.
std::string_view message_of(const PanicPayload& payload) {
    return std::visit(Overloaded{
                          [](const std::string& text) { return std::string_view(text); },
                          [](const OpaquePayload&) { return OPAQUE_PAYLOAD_MESSAGE; },
                      },
                      payload);
}

// Appends to a fixed buffer, remembering whether everything fitted.
class FixedText {
public:
    void append(std::string_view piece) {
        // Compares with the room left: size_ never exceeds the buffer, so the subtraction cannot
        // wrap. With 500 bytes used, a piece of 12 fits and one of 13 does not. A later, shorter
        // piece may still be added after an overflow, so text() is complete only while
        // overflowed() is false.
        if (piece.size() > HEADER_BUFFER_BYTES - size_) {
            overflowed_ = true;
            return;
        }
        piece.copy(bytes_ + size_, piece.size());
        size_ += piece.size();
    }
    bool overflowed() const { return overflowed_; }
    std::string_view text() const { return {bytes_, size_}; }

private:
    char bytes_[HEADER_BUFFER_BYTES];
    std::size_t size_ = 0;
    bool overflowed_ = false;
};

// "\nthread '{}' ({}) panicked at {}:{}:{}:\n{}\n", as one write when it fits the buffer.
void write_header(const ReportDestination& destination, std::string_view message, SourceLocation location) {
    const DecimalText tid(static_cast<std::uint64_t>(detail::current_tid()));
    const DecimalText line(location.line);
    const DecimalText column(location.column);
    const std::string_view pieces[] = {
        "\nthread '",
        detail::thread_display_name("<unnamed>"),
        "' (",
        tid.view(),
        ") panicked at ",
        location.file,
        ":",
        line.view(),
        ":",
        column.view(),
        ":\n",
        message,
        "\n",
    };
    FixedText header;
    for (const std::string_view piece : pieces) header.append(piece);
    if (!header.overflowed()) {
        destination.write(header.text());
        return;
    }
    // A 600-byte message takes this path and is written whole, not cut. The caller's report lock
    // keeps other reports from landing between the pieces.
    for (const std::string_view piece : pieces) destination.write(piece);
}

void write_backtrace(const ReportDestination& destination, detail::BacktraceStyle style) {
    std::string text = "stack backtrace:\n";
    try {
        // If memory runs out here, `text` still holds the heading, and that alone is written.
        text += detail::render_frames(detail::select_frames(detail::capture_backtrace(), style));
    } catch (const std::bad_alloc&) {
        // The header is out already; a report without frames beats none.
    }
    destination.write(text);
}

// A panic raised while this thread was writing a report: no second report, and no unwinding.
[[noreturn]] void abort_nested_panic(const PanicInfo& info) {
    const DecimalText line(info.location.line);
    const DecimalText column(info.location.column);
    // std::get would throw for an opaque payload, so such a panic leaves the message empty.
    const bool is_text = std::holds_alternative<std::string>(info.payload);
    const std::string_view pieces[] = {
        "panicked at ",
        info.location.file,
        ":",
        line.view(),
        ":",
        column.view(),
        ":\n",
        is_text ? std::string_view(std::get<std::string>(info.payload)) : std::string_view(),
        "\nthread panicked while processing panic. aborting.\n",
    };
    // Goes straight to the descriptor without taking report_lock, which this thread may already
    // hold from the interrupted report.
    for (const std::string_view piece : pieces) detail::write_to_fd(STDERR_FILENO, piece);
    std::abort();
}

}  // namespace

std::string_view panic_message(const PanicPayload& payload) { return message_of(payload); }

void write_panic_report(const PanicInfo& info) {
    // Must come before the lock below: the mutex is not recursive, so a nested panic would
    // otherwise block on its own thread.
    if (tls_reporting) abort_nested_panic(info);
    tls_reporting = true;
    struct ReportingScope {
        ~ReportingScope() { tls_reporting = false; }
    } reporting_scope;

    // With capture on, a panic that ends the process first hands the test's output to standard output.
    if (!info.can_unwind) detail::flush_capture_before_abort();

    // Suppression wins over everything. Next, a panic raised while another exception is unwinding
    // gets every frame, even with TAVU_BACKTRACE=0. The new panic is not counted, since
    // panic_with_payload throws it only after this report, and neither is an exception a handler
    // has already caught.
    const BacktraceMode mode = info.suppress_backtrace          ? BacktraceMode::None
                               : std::uncaught_exceptions() > 0 ? BacktraceMode::Full
                                                                : configured_mode();
    const std::string_view message = message_of(info.payload);

    std::lock_guard lock(report_lock());
    const ReportDestination destination;
    write_header(destination, message, info.location);
    switch (mode) {
        case BacktraceMode::Off:
            // exchange returns the old value, so exactly one report sees true, even when several
            // threads panic.
            if (enable_backtrace_note_pending.exchange(false)) destination.write(ENABLE_BACKTRACE_NOTE);
            break;
        case BacktraceMode::Short:
            write_backtrace(destination, detail::BacktraceStyle::Short);
            destination.write(OMITTED_DETAILS_NOTE);
            break;
        case BacktraceMode::Full: write_backtrace(destination, detail::BacktraceStyle::Full); break;
        case BacktraceMode::None: break;
    }
}

}  // namespace tavu::test
