#include "supervision/worker.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "base/numbers.hpp"
#include "base/overloaded.hpp"
#include "capture/test_context.hpp"
#include "execution/run_loop.hpp"
#include "failure/process_end.hpp"
#include "failure/process_exit.hpp"
#include "failure/running_tests.hpp"
#include "supervision/worker_channel.hpp"

namespace tavu::test {
namespace {

// The end channel and the run loop's frames, for the handlers: set before any test runs.
int ends_fd = -1;
FrameWriter* events_frames = nullptr;

// One TestOutput frame for each piece of a test's output so far; the name heads every frame.
struct OutputFrames {
    std::string_view name;
    char name_length[sizeof(std::uint32_t)];
};

void send_output_piece(std::string_view bytes, void* argument) noexcept {
    const auto& frames = *static_cast<const OutputFrames*>(argument);
    for (std::size_t at = 0; at < bytes.size(); at += OUTPUT_PIECE) {
        write_frame_now(ends_fd, FrameKind::TestOutput, std::string_view(frames.name_length, sizeof frames.name_length),
                        frames.name, bytes.substr(at, OUTPUT_PIECE));
    }
}

// Async-signal-safe: the test's output so far, which from then on is dropped. A buffer another
// thread holds is passed over rather than waited for, as in a signal handler.
// A first frame without bytes names the test even when it printed nothing, or is not captured.
void send_output_so_far(const TestContext& test) noexcept {
    OutputFrames frames{test.test_name(), {}};
    const auto length = static_cast<std::uint32_t>(frames.name.size());
    std::memcpy(frames.name_length, &length, sizeof length);
    write_frame_now(ends_fd, FrameKind::TestOutput, std::string_view(frames.name_length, sizeof frames.name_length),
                    frames.name);
    if (CaptureBuffer* const capture = test.capture()) capture->take_for_good(&send_output_piece, &frames, false);
}

// How the process ends, and which test's thread ends it (none when it is not a test's), then that
// test's output so far: what the supervisor fails the test with.
void report_process_end(ProcessEnd how, int value) noexcept {
    // The results the loop had go out first: their tests need not run again.
    events_frames->flush_for_good();
    const TestContext* const culprit = detail::current_test_context_pointer();
    char head[1 + sizeof(std::int32_t)];
    head[0] = static_cast<char>(how);
    const auto number = static_cast<std::int32_t>(value);
    std::memcpy(head + 1, &number, sizeof number);
    write_frame_now(ends_fd, FrameKind::Ended, std::string_view(head, sizeof head),
                    culprit != nullptr ? std::string_view(culprit->test_name()) : std::string_view());
    if (culprit != nullptr) send_output_so_far(*culprit);
}

// The supervisor ends a worker with SIGTERM (a time limit, a stop): the running tests' output so far
// goes to it first, then the signal takes its usual course.
void on_terminate_signal(int signal) {
    events_frames->flush_for_good();
    detail::visit_running_tests([](const TestContext& test, void*) noexcept { send_output_so_far(test); }, nullptr);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void read_all(int fd, std::string& into) {
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return;
        }
    }
}

[[noreturn]] void supervisor_gone() { ::_exit(EXIT_FAILURE_STATUS); }

// The worker's side of a barrier: the events so far go out, then it waits for the answer.
Result<bool, IoError> barrier(FrameWriter& frames, int answers) {
    frames.barrier();
    if (auto sent = frames.flush(); !sent) return Err(std::move(sent).error());
    char answer = 0;
    ssize_t n = 0;
    while ((n = ::read(answers, &answer, 1)) < 0 && errno == EINTR) {
    }
    if (n != 1) supervisor_gone();
    return answer == GO_ON;
}

}  // namespace

std::string worker_channel_text(const WorkerChannel& channel) {
    std::string text;
    for (const long long number : {static_cast<long long>(channel.events), static_cast<long long>(channel.ends),
                                   static_cast<long long>(channel.answers), static_cast<long long>(channel.plan),
                                   static_cast<long long>(channel.supervisor)}) {
        if (!text.empty()) text += ',';
        text += DecimalText(static_cast<std::uint64_t>(number)).view();
    }
    return text;
}

std::optional<WorkerChannel> parse_worker_channel(std::string_view text) {
    std::uint64_t numbers[5];
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        const std::size_t comma = text.find(',');
        // Four commas exactly: one after each number but the last.
        if ((comma == std::string_view::npos) != (i + 1 == std::size(numbers))) return std::nullopt;
        const auto parsed = parse_unsigned(text.substr(0, comma), std::numeric_limits<int>::max());
        if (!parsed) return std::nullopt;
        numbers[i] = *parsed;
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return WorkerChannel{static_cast<int>(numbers[0]), static_cast<int>(numbers[1]), static_cast<int>(numbers[2]),
                         static_cast<int>(numbers[3]), static_cast<pid_t>(numbers[4])};
}

std::string encode_worker_plan(const WorkerPlan& plan) {
    std::string bytes;
    const auto put = [&bytes](std::uint64_t value) {
        char raw[sizeof value];
        std::memcpy(raw, &value, sizeof value);
        bytes.append(raw, sizeof value);
    };
    put(plan.selected);
    put(plan.threads);
    for (const auto* list : {&plan.tests, &plan.benchmarks}) {
        put(list->size());
        for (const std::uint64_t index : *list) put(index);
    }
    return bytes;
}

std::optional<WorkerPlan> decode_worker_plan(std::string_view bytes) {
    PayloadReader in(bytes);
    WorkerPlan plan;
    const auto selected = in.u64();
    const auto threads = in.u64();
    if (!selected || !threads || *threads == 0) return std::nullopt;
    plan.selected = *selected;
    plan.threads = *threads;
    for (auto* list : {&plan.tests, &plan.benchmarks}) {
        const auto count = in.u64();
        if (!count || *count > plan.selected) return std::nullopt;
        list->reserve(*count);
        for (std::uint64_t i = 0; i < *count; ++i) {
            const auto index = in.u64();
            if (!index || *index >= plan.selected) return std::nullopt;
            list->push_back(*index);
        }
    }
    if (!in.rest().empty()) return std::nullopt;
    return plan;
}

void run_worker(const RunOptions& options, std::vector<TestCase> tests, const WorkerChannel& channel) {
    // A worker never outlives its supervisor, and the processes its tests start do not hold its channel.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != channel.supervisor) supervisor_gone();
    for (const int fd : {channel.events, channel.ends, channel.answers}) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::string plan_bytes;
    read_all(channel.plan, plan_bytes);
    ::close(channel.plan);
    const std::optional<WorkerPlan> given = decode_worker_plan(plan_bytes);

    RunOptions worker_options = options;
    RunPlan plan = plan_run(options, std::move(tests));
    if (!given || given->selected != plan.selected.size()) supervisor_gone();
    worker_options.thread_count = given->threads;
    plan.tests = given->tests;
    plan.benchmarks = given->benchmarks;

    FrameWriter frames(channel.events);
    ends_fd = channel.ends;
    events_frames = &frames;
    set_process_end_reporter(&report_process_end);
    struct sigaction terminate {};
    terminate.sa_handler = &on_terminate_signal;
    sigemptyset(&terminate.sa_mask);
    ::sigaction(SIGTERM, &terminate, nullptr);

    const RunEventHandler events = [&](RunEvent event) -> IoStatus {
        return std::visit(Overloaded{
                              [&](event::FilteredOut&) -> IoStatus { return {}; },
                              [&](event::RunStart&) -> IoStatus { return {}; },
                              [&](event::TestStart& start) -> IoStatus {
                                  frames.started(start.test_index);
                                  return {};
                              },
                              [&](event::Timeout& timeout) -> IoStatus {
                                  frames.warned(timeout.test_index);
                                  return {};
                              },
                              [&](event::Result& result) -> IoStatus {
                                  // Printed straight to the terminal, its output goes out before its result.
                                  if (options.no_capture) flush_standard_streams();
                                  return frames.finished(result.completion);
                              },
                          },
                          event);
    };
    RunLoopConfig config;
    config.send_report = [&] { return frames.flush(); };
    config.before_start = [&] { return barrier(frames, channel.answers); };
    if (!execute_plan(worker_options, std::move(plan), events, config)) supervisor_gone();
    frames.done();
    if (!frames.flush()) supervisor_gone();
    exit_process(0);
}

}  // namespace tavu::test
