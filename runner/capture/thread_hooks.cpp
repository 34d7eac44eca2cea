// The thread-creation hook (threads inherit their creator's test context, and with it its capture
// target) and the flush of captured output before an abort. pthread_create is interposed here,
// which also covers std::thread and std::jthread; the call goes on to the next definition (the C
// library's or a sanitizer's).
#include "capture/thread_hooks.hpp"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "capture/capture.hpp"
#include "capture/interposition.hpp"
#include "capture/output_dispatch.hpp"
#include "capture/test_context.hpp"
#include "output/held_report.hpp"
#include "output/runner_streams.hpp"

namespace tavu::test {
namespace {

std::atomic<bool> capture_hooks_on{false};
std::atomic<detail::ThreadStartWrapper> thread_start_wrapper{nullptr};
// Set on threads that a test started (they run with its context, not a worker of their own).
thread_local bool tls_context_inherited = false;

// What a new thread needs before its own start routine runs.
struct ThreadLaunch {
    void* (*start)(void*);
    void* argument;
    TestContextHandle context;
    detail::ThreadStartWrapper wrapper;
};

void* launch_thread(void* raw_launch) {
    std::unique_ptr<ThreadLaunch> launch(static_cast<ThreadLaunch*>(raw_launch));
    void* (*const start)(void*) = launch->start;
    void* const argument = launch->argument;
    if (launch->context) {
        set_test_context(std::move(launch->context));
        tls_context_inherited = true;
    }
    const detail::ThreadStartWrapper wrapper = launch->wrapper;
    launch.reset();
    return wrapper != nullptr ? wrapper(start, argument) : start(argument);
}

// A context that captures is handed on only while the capture hooks are installed; one without a
// capture target (a run with capture off) always is, so checks on the test's threads still count.
TestContextHandle inherited_test_context() {
    const TestContext* const context = detail::current_test_context_pointer();
    if (context == nullptr || (context->capture() && !detail::capture_hooks_installed())) return nullptr;
    return current_test_context();
}

}  // namespace

void install_capture_hooks() { capture_hooks_on.store(true); }

void remove_capture_hooks() { capture_hooks_on.store(false); }

namespace detail {

bool capture_hooks_installed() noexcept { return capture_hooks_on.load(); }

void set_thread_start_wrapper(ThreadStartWrapper wrapper) noexcept { thread_start_wrapper.store(wrapper); }

TestContextHandle context_of_started_thread() { return tls_context_inherited ? current_test_context() : nullptr; }

void flush_capture_before_abort() noexcept {
    if (!capture_hooks_installed()) return;
    lock_standard_streams_for_good();
    const CaptureTarget target = take_capture_target();
    FILE* const out = report_stdout();
    if (target) {
        try {
            target->take().for_each_piece(
                [out](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), out); });
        } catch (...) {
            // The process is aborting anyway; the captured bytes are all that is lost.
        }
    }
    // What the report held goes out ahead of them; the crash report that follows need not wait.
    std::fflush(out);
    mark_report_sent();
}

}  // namespace detail
}  // namespace tavu::test

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    using namespace tavu::test;
    TestContextHandle context = inherited_test_context();
    const detail::ThreadStartWrapper wrapper = thread_start_wrapper.load();
    if (!context && wrapper == nullptr) return detail::create_thread_unhooked(thread, attributes, start, argument);

    auto* const launch = new (std::nothrow) ThreadLaunch{start, argument, std::move(context), wrapper};
    if (launch == nullptr) return EAGAIN;
    const int result = detail::create_thread_unhooked(thread, attributes, &launch_thread, launch);
    if (result != 0) delete launch;
    return result;
}
