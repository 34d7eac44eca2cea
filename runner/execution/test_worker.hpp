// Starting one selected entry: at once when ignored, on the loop's thread for benchmarks, otherwise on
// a worker thread of its own that runs the body, catches its panic, decides the outcome and sends the
// completion.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "capture/interposition.hpp"
#include "capture/test_context.hpp"
#include "capture/thread_hooks.hpp"
#include "execution/completion_channel.hpp"
#include "failure/stack_overflow.hpp"
#include "records/test_body.hpp"
#include "records/test_case.hpp"
#include "records/test_descriptor.hpp"
#include "records/test_outcome.hpp"
#include "records/time_limits.hpp"

namespace tavu::test {

namespace detail {

struct WorkerJob;  // what a test's thread runs, owned by its WorkerThread

}  // namespace detail

// Creates a thread the way pthread_create does; replaceable so tests can make creation fail. The
// default passes the thread hook by: a worker sets up its own context and stack guard.
using ThreadSpawner = int (*)(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument);

// What every worker of one run needs. Shared by the workers, so it outlives a loop that returned early.
struct WorkerSettings {
    bool no_capture = false;
    std::optional<TimeReporting> time_reporting;
    CompletionSender sender;
    // Test seam: runs on a worker thread after its completion was sent.
    std::function<void(std::uint64_t test_index)> after_completion_sent;
};

struct TestStarter {
    std::shared_ptr<const WorkerSettings> settings;
    ThreadSpawner spawn = &detail::create_thread_unhooked;
};

// The thread of one running test, with the stacks lent to it. Dropped without join(), it is
// detached and runs on alone, keeping those stacks.
class WorkerThread {
public:
    WorkerThread(pthread_t handle, detail::WorkerJob* job, detail::JoinedThreadStacks stacks)
        : handle_(handle), job_(job), stacks_(std::move(stacks)) {}
    WorkerThread(WorkerThread&& other) noexcept
        : handle_(std::exchange(other.handle_, std::nullopt)),
          job_(std::exchange(other.job_, nullptr)),
          stacks_(std::move(other.stacks_)) {}
    WorkerThread& operator=(WorkerThread&& other) noexcept;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    ~WorkerThread();

    // Waits for the thread to end; true when it ended by a panic.
    bool join();

private:
    // Lets a thread not joined run on alone, with its stacks.
    void detach() noexcept;

    std::optional<pthread_t> handle_;
    detail::WorkerJob* job_ = nullptr;
    detail::JoinedThreadStacks stacks_;
};

// The context a test runs in, made on the loop's thread: the test's thread allocates nothing of its own.
TestContextHandle make_test_context(const TestDescriptor& descriptor, bool no_capture);

// A test's descriptor as its worker reads it: shared with whoever holds the entry, so that it outlives
// a thread left to run alone. What the worker sends leaves it out: the one who started the entry
// reports it from there, once the entry finished (the worker no longer reads it then).
using SharedDescriptor = std::shared_ptr<const TestDescriptor>;

// Starts one entry (see the file comment) in `context` (made here when null). Returns the worker's
// thread when the entry got one.
std::optional<WorkerThread> start_test(const TestStarter& starter, bool force_ignore, std::uint64_t test_index,
                                       SharedDescriptor descriptor, TestBody body, TestContextHandle context = nullptr);

// Runs a test's body in `context` (capturing as it says) with timing as the settings say, and sends
// its completion.
void run_test_body(std::uint64_t test_index, const TestDescriptor& descriptor, TestContext& context,
                   const std::optional<TimeReporting>& time_reporting, TestBody body, const CompletionSender& sender);

// Measures a benchmark on the calling thread in `context` and sends its completion.
void run_benchmark(std::uint64_t test_index, const TestDescriptor& descriptor, TestContext& context, TestBody body,
                   const CompletionSender& sender);

// A worker that panicked after reporting a pass has failed after all; other outcomes stand.
TestOutcome outcome_after_join(TestOutcome reported, bool worker_panicked);

// The stack size of worker threads: 2 MiB unless TAVU_MIN_STACK holds a decimal byte count (read once
// per process; raised to the system's minimum).
std::size_t worker_stack_size();
// The byte count in a TAVU_MIN_STACK value; nothing for text that is not a decimal number.
std::optional<std::size_t> parse_stack_size(std::string_view text);

}  // namespace tavu::test
