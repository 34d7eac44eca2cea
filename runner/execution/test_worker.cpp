#include "execution/test_worker.hpp"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/numbers.hpp"
#include "base/overloaded.hpp"
#include "capture/capture.hpp"
#include "capture/test_context.hpp"
#include "capture/thread_identity.hpp"
#include "execution/bench_context.hpp"
#include "failure/panic.hpp"
#include "failure/panic_boundary.hpp"
#include "failure/panic_report.hpp"
#include "failure/running_tests.hpp"
#include "options/environment.hpp"
#include "options/run_options.hpp"
#include "records/clock_span.hpp"
#include "records/io_error.hpp"
#include "records/outcome_rules.hpp"

namespace tavu::test {
namespace {

constexpr std::size_t DEFAULT_STACK_SIZE = 2 * 1024 * 1024;

// Returned by a worker's thread function when it ended by a panic.
char worker_panicked_tag;

SourceLocation declaration_site(const TestDescriptor& descriptor) {
    return SourceLocation{descriptor.source_file, static_cast<std::uint32_t>(descriptor.start_line),
                          static_cast<std::uint32_t>(descriptor.start_col)};
}

// Calls the body once with `context` for benchmark bodies; owned callables are released right after
// their call, panic or not.
BodyResult call_body(TestBody& body, BenchContext& context) {
    auto run_bench = [&context](std::unique_ptr<BenchObject>& owned) {
        auto bench = std::move(owned);
        return bench->run(context);
    };
    return std::visit(Overloaded{
                          [](TestFunction& test) { return test.function(); },
                          [](TestClosure& test) {
                              auto closure = std::move(test.closure);
                              return closure();
                          },
                          [&](BenchFunction& bench) { return bench.function(context); },
                          [&](BenchFunctionAsTest& bench) { return bench.function(context); },
                          [&](BenchClosure& bench) { return run_bench(bench.bench); },
                          [&](BenchClosureAsTest& bench) { return run_bench(bench.bench); },
                      },
                      body);
}

// The test context of one body, lent to the calling thread (and inherited by the threads it
// creates) while the body runs: what they print, unless capture is off, and the checks they fail.
class TestScope {
public:
    explicit TestScope(TestContext& context) : context_(context), running_(&context) {
        detail::lend_test_context(&context);
    }
    // Failed checks fail the test whatever panic it expected. When the body itself ended normally,
    // they become its panic, reported like one (a backtrace would only show the runner).
    bool settle_failed_checks(std::optional<PanicPayload>& payload) const {
        const TestContext::FailedChecks failed = context_.failed_checks();
        if (failed.count == 0) return false;
        if (!payload) {
            payload = PanicPayload{std::in_place_index<0>, failed_checks_message(failed)};
            write_panic_report(PanicInfo{*payload, context_.declared_at(), true, /*suppress_backtrace=*/true});
        }
        return true;
    }
    // Stops capturing.
    void stop() {
        running_.end();
        detail::lend_test_context(nullptr);
    }
    CapturedOutput bytes() const { return context_.capture() ? context_.capture()->take() : CapturedOutput(); }

private:
    static std::string failed_checks_message(const TestContext::FailedChecks& failed) {
        const TestContext::FailedCheck& first = *failed.first;
        const std::string site = first.file + ":" + std::to_string(first.line) + ":" + std::to_string(first.column);
        const std::string count = failed.count == 1
                                      ? "1 check failed at " + site
                                      : std::to_string(failed.count) + " checks failed, the first at " + site;
        return count + ":\n" + first.message;
    }

    TestContext& context_;
    RunningTestEntry running_;  // named by the report of a crash or an exit inside the body
};

ResultDetails details_of(std::chrono::steady_clock::time_point started, const std::optional<PanicPayload>& payload) {
    ResultDetails details{duration_of(std::chrono::steady_clock::now() - started), std::nullopt};
    if (payload) details.panic_message = std::string(panic_message(*payload));
    return details;
}

void send_ignored(std::uint64_t test_index, const CompletionSender& sender) {
    sender.send(FinishedEntry{test_index, outcome::Ignored{}, std::nullopt, {}});
}

}  // namespace

TestContextHandle make_test_context(const TestDescriptor& descriptor, bool no_capture) {
    return std::make_shared<TestContext>(descriptor.name, declaration_site(descriptor),
                                         no_capture ? TestContext::Output::Uncaptured : TestContext::Output::Captured);
}

namespace detail {

// What a test's thread runs, made on the loop's thread. Its WorkerThread owns it and frees it after
// the join, so the thread neither frees it nor tells anyone it is done with it (a write the loop's
// thread would then have to fetch from the thread's processor).
struct WorkerJob {
    std::uint64_t test_index;
    SharedDescriptor descriptor;
    TestBody body;
    std::shared_ptr<const WorkerSettings> settings;
    void* stacks_slot;  // what the thread runs on, lent by the WorkerThread that joins it (null: none)
    TestContextHandle context;
};

namespace {

// Jobs of threads left to run alone: such a thread may run on with its name in the job and be on its
// way out at any time, so the job is never freed (the run is ending anyway). A leaked list, so that
// it is not torn down under those threads either.
void keep_for_good(WorkerJob* job) noexcept {
    static std::mutex mutex;
    static auto* const kept = new std::vector<WorkerJob*>;
    const std::lock_guard lock(mutex);
    try {
        kept->push_back(job);
    } catch (...) {
        // Without room to note it, the job stays where it is: unreachable, but still not freed.
    }
}

}  // namespace

}  // namespace detail

namespace {

void run_job(detail::WorkerJob& job) {
    const WorkerSettings& settings = *job.settings;
    run_test_body(job.test_index, *job.descriptor, *job.context, settings.time_reporting, std::move(job.body),
                  settings.sender);
}

void* worker_main(void* raw_job) {
    auto* const job = static_cast<detail::WorkerJob*>(raw_job);
    detail::guard_joined_thread(job->stacks_slot);
    // The context keeps the name for as long as the job lives. Also gives the kernel its
    // (shortened) copy.
    detail::lend_current_thread_name(job->context->test_name());
    run_job(*job);
    void* result = nullptr;
    try {
        if (job->settings->after_completion_sent) job->settings->after_completion_sent(job->test_index);
    } catch (...) {
        result = &worker_panicked_tag;
    }
    return result;
}

// Owns the attributes of one thread creation: on `stacks`, or on a stack of the thread library's
// when there are none.
class ThreadAttributes {
public:
    explicit ThreadAttributes(const detail::JoinedThreadStacks& stacks) {
        pthread_attr_init(&attributes_);
        if (stacks) {
            pthread_attr_setstack(&attributes_, stacks.stack_low(), stacks.stack_size());
        } else {
            pthread_attr_setstacksize(&attributes_, worker_stack_size());
        }
    }
    ~ThreadAttributes() { pthread_attr_destroy(&attributes_); }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;
    const pthread_attr_t* get() const { return &attributes_; }

private:
    pthread_attr_t attributes_;
};

}  // namespace

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
    if (this != &other) {
        detach();
        handle_ = std::exchange(other.handle_, std::nullopt);
        job_ = std::exchange(other.job_, nullptr);
        stacks_ = std::move(other.stacks_);
    }
    return *this;
}

WorkerThread::~WorkerThread() { detach(); }

void WorkerThread::detach() noexcept {
    if (!handle_) return;
    pthread_detach(*handle_);
    handle_.reset();
    stacks_.leave_to_detached_thread();
    detail::keep_for_good(std::exchange(job_, nullptr));
}

bool WorkerThread::join() {
    void* result = nullptr;
    pthread_join(*handle_, &result);
    handle_.reset();
    stacks_ = {};  // the thread is gone: nothing runs on them now
    delete std::exchange(job_, nullptr);
    return result == &worker_panicked_tag;
}

std::optional<WorkerThread> start_test(const TestStarter& starter, bool force_ignore, std::uint64_t test_index,
                                       SharedDescriptor descriptor, TestBody body, TestContextHandle context) {
    const WorkerSettings& settings = *starter.settings;
    if (force_ignore || descriptor->ignore) {
        send_ignored(test_index, settings.sender);
        return std::nullopt;
    }
    if (!context) context = make_test_context(*descriptor, settings.no_capture);
    if (is_benchmark_body(body)) {
        run_benchmark(test_index, *descriptor, *context, std::move(body), settings.sender);
        return std::nullopt;
    }
    detail::JoinedThreadStacks stacks = detail::JoinedThreadStacks::take(worker_stack_size());
    auto job = std::unique_ptr<detail::WorkerJob>(new detail::WorkerJob{
        test_index, std::move(descriptor), std::move(body), starter.settings, stacks.slot(), std::move(context)});
    pthread_t handle;
    const int status = [&] {
        const ThreadAttributes attributes(stacks);
        return starter.spawn(&handle, attributes.get(), &worker_main, job.get());
    }();
    if (status == 0) return WorkerThread(handle, job.release(), std::move(stacks));
    if (status == EAGAIN) {
        // The system will not give another thread right now: run the test here instead.
        run_job(*job);
        return std::nullopt;
    }
    panic("failed to spawn thread to run test: " + os_error_text(status));
}

void run_test_body(std::uint64_t test_index, const TestDescriptor& descriptor, TestContext& test_context,
                   const std::optional<TimeReporting>& time_reporting, TestBody body, const CompletionSender& sender) {
    TestScope scope(test_context);
    const auto started = std::chrono::steady_clock::now();

    // Benchmarks run as tests execute their routine once, unmeasured.
    BenchContext context(BenchContext::Mode::SingleRun);
    EscapeDetails escape;
    std::optional<PanicPayload> payload =
        call_at_boundary([&] { return call_body(body, context); }, declaration_site(descriptor), &escape);

    const bool checks_failed = scope.settle_failed_checks(payload);
    const ResultDetails details = details_of(started, payload);
    // Only where times are reported or limited: the console reports and the log show them then.
    std::optional<ExecTime> exec_time;
    if (time_reporting) exec_time = ExecTime{details.elapsed};
    scope.stop();

    TestOutcome outcome = checks_failed ? TestOutcome(outcome::Failed{})
                                        : decide_outcome(descriptor, payload ? &*payload : nullptr, time_reporting,
                                                         exec_time, escape.thrown ? &*escape.thrown : nullptr);
    sender.send(FinishedEntry{test_index, std::move(outcome), exec_time, scope.bytes(), details});
}

void run_benchmark(std::uint64_t test_index, const TestDescriptor& descriptor, TestContext& test_context, TestBody body,
                   const CompletionSender& sender) {
    TestScope scope(test_context);
    const auto started = std::chrono::steady_clock::now();
    BenchContext context(BenchContext::Mode::Measuring);
    std::optional<PanicPayload> payload =
        call_at_boundary([&] { return call_body(body, context); }, declaration_site(descriptor));
    scope.settle_failed_checks(payload);
    const ResultDetails details = details_of(started, payload);
    scope.stop();

    // A benchmark fails plainly, whatever panic it was declared to expect.
    TestOutcome outcome = payload ? TestOutcome(outcome::Failed{}) : TestOutcome(outcome::Measured{context.summary()});
    sender.send(FinishedEntry{test_index, std::move(outcome), std::nullopt, scope.bytes(), details});
}

TestOutcome outcome_after_join(TestOutcome reported, bool worker_panicked) {
    if (worker_panicked && std::holds_alternative<outcome::Passed>(reported)) {
        return outcome::FailedWithMessage{"panicked after reporting success"};
    }
    return reported;
}

std::optional<std::size_t> parse_stack_size(std::string_view text) {
    const auto bytes = parse_unsigned(text, std::numeric_limits<std::size_t>::max());
    if (!bytes) return std::nullopt;
    return static_cast<std::size_t>(*bytes);
}

std::size_t worker_stack_size() {
    static const std::size_t size = [] {
        std::size_t wanted = DEFAULT_STACK_SIZE;
        if (const char* text = std::getenv(ENV_MIN_STACK)) {
            if (auto parsed = parse_stack_size(text)) wanted = *parsed;
        }
        // Below the system's minimum a thread cannot be created at all.
        const long minimum = sysconf(_SC_THREAD_STACK_MIN);
        return std::max(wanted, minimum > 0 ? std::size_t(minimum) : std::size_t(PTHREAD_STACK_MIN));
    }();
    return size;
}

}  // namespace tavu::test
