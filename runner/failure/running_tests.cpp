#include "failure/running_tests.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "capture/capture.hpp"
#include "capture/test_context.hpp"
#include "failure/process_end.hpp"
#include "failure/process_exit.hpp"
#include "output/fd_write.hpp"
#include "output/runner_streams.hpp"

namespace tavu::test {
namespace {

// More tests than this running at once go unnamed in the reports (a slot is a pointer, so the
// table costs 8 KiB; thread counts beyond it are rare and still run normally).
constexpr std::size_t SLOT_COUNT = 1024;
constexpr std::size_t NO_SLOT = SLOT_COUNT;

// Plain atomics in static storage: a signal handler reads them.
std::atomic<const TestContext*> running_slots[SLOT_COUNT];
// Reports that began. An entry that ends after one began must not let its context go (a Dekker
// pair with the slot: each side stores, then reads the other's variable).
std::atomic<int> reports_begun{0};
std::atomic<bool> exit_watch_on{false};

[[noreturn]] void park_for_good() {
    for (;;) ::pause();
}

// `status` is what the test asked for, or the failure status when it cannot be known (quick_exit).
void on_exit_during_run(int status) {
    if (!exit_watch_on.exchange(false)) return;
    if (const ProcessEndReporter reporter = process_end_reporter()) {
        reporter(ProcessEnd::Exit, status);
        ::_exit(status);
    }
    detail::write_running_tests_report(
        detail::runner_stderr_fd(),
        "\nerror: the process was ended from inside a test while these tests were running:\n", true);
    exit_process(EXIT_FAILURE_STATUS);
}

void on_exit_with_status(int status, void*) { on_exit_during_run(status); }
void on_quick_exit() { on_exit_during_run(EXIT_FAILURE_STATUS); }

}  // namespace

RunningTestEntry::RunningTestEntry(const TestContext* context) noexcept : slot_(NO_SLOT) {
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
        const TestContext* empty = nullptr;
        if (running_slots[slot].compare_exchange_strong(empty, context)) {
            slot_ = slot;
            return;
        }
    }
}

void RunningTestEntry::end() noexcept {
    if (slot_ == NO_SLOT) return;
    running_slots[slot_].store(nullptr);
    slot_ = NO_SLOT;
    if (reports_begun.load() != 0) park_for_good();
}

void begin_exit_watch() {
    static std::once_flag once;
    std::call_once(once, [] {
        // glibc's on_exit, unlike atexit, tells the status the test asked for.
        ::on_exit(&on_exit_with_status, nullptr);
        std::at_quick_exit(&on_quick_exit);
    });
    exit_watch_on.store(true);
}

void end_exit_watch() { exit_watch_on.store(false); }

namespace detail {

std::size_t visit_running_tests(void (*visit)(const TestContext& test, void* argument) noexcept,
                                void* argument) noexcept {
    reports_begun.fetch_add(1);
    std::size_t count = 0;
    for (std::atomic<const TestContext*>& slot : running_slots) {
        if (const TestContext* context = slot.load()) {
            visit(*context, argument);
            ++count;
        }
    }
    return count;
}

bool write_running_tests_report(int fd, std::string_view headline, bool wait) noexcept {
    reports_begun.fetch_add(1);
    const TestContext* running[SLOT_COUNT];
    std::size_t count = 0;
    for (std::atomic<const TestContext*>& slot : running_slots) {
        if (const TestContext* context = slot.load()) running[count++] = context;
    }
    if (count == 0) return false;
    write_to_fd(fd, headline);
    for (std::size_t i = 0; i < count; ++i) {
        write_to_fd(fd, "    ");
        write_to_fd(fd, running[i]->test_name());
        write_to_fd(fd, "\n");
    }
    for (std::size_t i = 0; i < count; ++i) {
        CaptureBuffer* const capture = running[i]->capture();
        if (capture == nullptr) continue;  // not captured: it went to the terminal as printed
        write_to_fd(fd, "\n---- ");
        write_to_fd(fd, running[i]->test_name());
        write_to_fd(fd, " output so far ----\n");
        if (!capture->write_for_good(fd, wait)) write_to_fd(fd, "(not available: another thread was writing it)\n");
    }
    return true;
}

}  // namespace detail
}  // namespace tavu::test
