#include "supervision/supervisor.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "execution/run_loop.hpp"
#include "execution/run_plan.hpp"
#include "failure/process_end.hpp"
#include "failure/process_exit.hpp"
#include "options/environment.hpp"
#include "output/fd_write.hpp"
#include "records/clock_span.hpp"
#include "records/io_error.hpp"
#include "supervision/cut_short_texts.hpp"
#include "supervision/worker.hpp"
#include "supervision/worker_channel.hpp"

extern char** environ;

namespace tavu::test {
namespace {

using Clock = std::chrono::steady_clock;

// How long a worker told to end (SIGTERM) has to send what its tests printed before it is killed:
// a few seconds, as long as writing a test's whole output takes, and short beside any time limit.
constexpr std::chrono::seconds END_GRACE{3};
// How long the report may hold output while a worker runs, as an unsupervised run does.
constexpr std::chrono::milliseconds REPORT_HOLD{REPORT_HOLD_PERIOD};

// Everything the supervisor knows of one selected entry.
struct EntryState {
    bool announced = false;  // its TestStart was delivered
    bool warned = false;
    bool done = false;  // its result was delivered
    bool running = false;
    Clock::time_point started;  // of its current attempt
    CapturedOutput output;      // of its current attempt, as it arrives
    std::vector<FailedAttempt> failed_attempts;
};

// A pipe whose ends are closed with it.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void close_read() {
        if (read >= 0) ::close(std::exchange(read, -1));
    }
    void close_write() {
        if (write >= 0) ::close(std::exchange(write, -1));
    }
    bool ok() const { return read >= 0 && write >= 0; }
};

// Reads what a descriptor has without waiting; false at end of file or on an error.
bool read_available(int fd, FrameReader& into) {
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            if (static_cast<std::size_t>(n) < sizeof buffer) return true;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return n < 0 && errno == EAGAIN;
        }
    }
}

timespec until(Clock::time_point deadline) {
    const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(left);
    timespec wait{};
    wait.tv_sec = static_cast<std::time_t>(whole.count());
    wait.tv_nsec = static_cast<long>(std::chrono::nanoseconds(left - whole).count());
    return wait;
}

class Supervisor {
public:
    Supervisor(const RunOptions& options, const RunEventHandler& handler, const SupervisorConfig& config)
        : options_(options), handler_(handler), config_(config) {}

    Result<SupervisedEnd, IoError> run(std::vector<TestCase> table) {
        plan_ = plan_run(options_, std::move(table));
        for (std::uint64_t index = 0; index < plan_.selected.size(); ++index) {
            index_by_name_.emplace(plan_.selected[index].descriptor.name, index);
        }
        entries_.resize(plan_.selected.size());
        if (auto status = deliver(event::FilteredOut{plan_.filtered_out}); !status)
            return Err(std::move(status).error());
        const std::uint64_t selected = plan_.tests.size() + plan_.benchmarks.size();
        if (auto status = deliver(event::RunStart{selected, plan_.shuffle_seed}); !status) {
            return Err(std::move(status).error());
        }
        if (config_.survival.run_time_limit) run_deadline_ = Clock::now() + as_chrono(*config_.survival.run_time_limit);
        pending_tests_ = plan_.tests;
        pending_benchmarks_ = plan_.benchmarks;
        while (!pending_tests_.empty() || !pending_benchmarks_.empty()) {
            auto ended = run_one_worker();
            if (!ended) return ended;
            if (ended->stop_signal || ended->ended_early) return ended;
        }
        return SupervisedEnd{};
    }

private:
    // The plan as the next worker gets it: first the tests to run again, then the rest in order.
    WorkerPlan next_plan() const {
        WorkerPlan plan{plan_.selected.size(), options_.thread_count.value_or(1), {}, {}};
        plan.tests = pending_tests_;
        plan.benchmarks = pending_benchmarks_;
        return plan;
    }

    IoStatus deliver(RunEvent event) {
        if (!held_since_) held_since_ = Clock::now();
        return handler_(std::move(event));
    }

    IoStatus send_report() {
        held_since_.reset();
        return config_.send_report ? config_.send_report() : IoStatus{};
    }

    IoStatus announce(std::uint64_t index) {
        EntryState& entry = entries_[index];
        if (entry.announced) return {};
        entry.announced = true;
        return deliver(event::TestStart{plan_.selected[index].descriptor, index});
    }

    // Reports the entry's result, or keeps it to run again: whether the run goes on (false after a
    // failure under fail-fast).
    Result<bool, IoError> finish(TestCompletion completion, bool may_run_again = true) {
        EntryState& entry = entries_[completion.test_index];
        entry.running = false;
        const bool benchmark = is_benchmark_body(plan_.selected[completion.test_index].body);
        if (may_run_again && is_failure(completion.outcome) && !benchmark &&
            entry.failed_attempts.size() < config_.survival.retries) {
            entry.failed_attempts.push_back(FailedAttempt{
                std::move(completion.outcome), std::move(completion.captured_output), std::move(completion.details)});
            run_again_.push_back(completion.test_index);
            return true;
        }
        if (auto status = announce(completion.test_index); !status) return Err(std::move(status).error());
        entry.done = true;
        completion.earlier_attempts = std::move(entry.failed_attempts);
        const bool fail_fast = options_.fail_fast && is_failure(completion.outcome);
        if (auto status = deliver(event::Result{std::move(completion)}); !status) return Err(std::move(status).error());
        return !fail_fast;
    }

    // A test that was running when its worker ended, failed the way `message` says.
    Result<bool, IoError> fail_running(std::uint64_t index, std::string message, EndedBy ended_by,
                                       CapturedOutput output, bool may_run_again = true) {
        EntryState& entry = entries_[index];
        TestCompletion completion;
        completion.test_index = index;
        completion.descriptor = plan_.selected[index].descriptor;
        completion.outcome = outcome::FailedWithMessage{message};
        const Duration elapsed = duration_of(Clock::now() - entry.started);
        if (options_.time_reporting) completion.exec_time = ExecTime{elapsed};
        completion.captured_output = std::move(output);
        completion.details = ResultDetails{elapsed, std::move(message), ended_by};
        entry.output = {};
        return finish(std::move(completion), may_run_again);
    }

    // What a worker's end channel told: how the process ended, by whose thread, and the output so far
    // of the tests it named.
    struct WorkerEnd {
        std::optional<std::string> culprit;  // set when the process ended from a test's thread (or none's: empty)
        std::unordered_map<std::string, CapturedOutput> outputs;
    };

    static WorkerEnd read_end_frames(FrameReader& reader) {
        WorkerEnd end;
        while (const std::optional<Frame> frame = reader.next()) {
            PayloadReader in(frame->payload);
            if (frame->kind == FrameKind::Ended) {
                if (!in.bytes(1 + sizeof(std::int32_t))) continue;
                end.culprit = std::string(in.rest());
            } else if (frame->kind == FrameKind::TestOutput) {
                const auto length = in.u32();
                const auto name = length ? in.bytes(*length) : std::nullopt;
                if (name) end.outputs[std::string(*name)].append(in.rest());
            }
        }
        return end;
    }

    // What the main channel's frames so far mean for the worker.
    enum class Flow { GoOn, FailedFast, Broken };

    Result<Flow, IoError> on_frames(FrameReader& reader, int answers) {
        while (const std::optional<Frame> frame = reader.next()) {
            auto flow = on_frame(*frame, answers);
            if (!flow || *flow != Flow::GoOn) return flow;
        }
        return reader.broken() ? Flow::Broken : Flow::GoOn;
    }

    Result<Flow, IoError> on_frame(const Frame& frame, int answers) {
        PayloadReader in(frame.payload);
        const auto entry_index = [&]() -> std::optional<std::uint64_t> {
            const auto index = in.u64();
            if (!index || *index >= entries_.size()) return std::nullopt;
            return index;
        };
        switch (frame.kind) {
            case FrameKind::Started: {
                const auto index = entry_index();
                if (!index) return Flow::Broken;
                EntryState& entry = entries_[*index];
                entry.running = true;
                entry.started = Clock::now();
                entry.output = {};
                worker_progress_ = true;
                // While a failed test waits to run again, the others are told of when they end: a
                // report of one line a test keeps that test's line open for its next attempt.
                if (!run_again_.empty()) return Flow::GoOn;
                if (auto status = announce(*index); !status) return Err(std::move(status).error());
                return Flow::GoOn;
            }
            case FrameKind::Warned: {
                const auto index = entry_index();
                if (!index) return Flow::Broken;
                EntryState& entry = entries_[*index];
                if (!entry.announced || entry.warned) return Flow::GoOn;
                entry.warned = true;
                if (auto status = deliver(event::Timeout{plan_.selected[*index].descriptor, *index}); !status) {
                    return Err(std::move(status).error());
                }
                return Flow::GoOn;
            }
            case FrameKind::Output: {
                const auto index = entry_index();
                if (!index) return Flow::Broken;
                entries_[*index].output.append(in.rest());
                return Flow::GoOn;
            }
            case FrameKind::Finished: {
                const auto index = entry_index();
                if (!index) return Flow::Broken;
                std::optional<TestCompletion> completion =
                    decode_completion(frame.payload, plan_.selected[*index].descriptor);
                if (!completion) return Flow::Broken;
                completion->captured_output = std::exchange(entries_[*index].output, {});
                worker_progress_ = true;
                auto goes_on = finish(std::move(*completion));
                if (!goes_on) return Err(std::move(goes_on).error());
                return *goes_on ? Flow::GoOn : Flow::FailedFast;
            }
            case FrameKind::Barrier: {
                if (auto status = send_report(); !status) return Err(std::move(status).error());
                // A failed test runs again in a fresh worker before anything else starts.
                const char answer = run_again_.empty() && !ending_ ? GO_ON : STOP_STARTING;
                (void)!::write(answers, &answer, 1);
                return Flow::GoOn;
            }
            case FrameKind::Done: worker_done_ = true; return Flow::GoOn;
            case FrameKind::Ended:
            case FrameKind::TestOutput: return Flow::Broken;
        }
        return Flow::Broken;
    }

    void end_worker(pid_t pid, int signal) {
        ::kill(-pid, signal);
        if (!kill_deadline_) kill_deadline_ = Clock::now() + END_GRACE;
    }

    std::optional<Clock::time_point> next_deadline() const {
        std::optional<Clock::time_point> deadline = run_deadline_;
        const auto earlier = [&deadline](Clock::time_point t) {
            if (!deadline || t < *deadline) deadline = t;
        };
        if (kill_deadline_) earlier(*kill_deadline_);
        if (held_since_) earlier(*held_since_ + REPORT_HOLD);
        if (config_.survival.test_time_limit && !ending_) {
            const Clock::duration limit = as_chrono(*config_.survival.test_time_limit);
            for (const EntryState& entry : entries_) {
                if (entry.running) earlier(entry.started + limit);
            }
        }
        return deadline;
    }

    // What came due by now: the held report, a test past its limit, the run past its own, the
    // grace of a worker told to end.
    IoStatus on_time_passed(pid_t pid) {
        const Clock::time_point now = Clock::now();
        if (held_since_ && now - *held_since_ >= REPORT_HOLD) {
            if (auto status = send_report(); !status) return status;
        }
        if (kill_deadline_ && now >= *kill_deadline_) ::kill(-pid, SIGKILL);
        if (ending_) return {};
        if (run_deadline_ && now >= *run_deadline_) {
            run_time_out_ = true;
            ending_ = true;
            end_worker(pid, SIGTERM);
            return {};
        }
        if (!config_.survival.test_time_limit) return {};
        const Clock::duration limit = as_chrono(*config_.survival.test_time_limit);
        for (std::uint64_t index = 0; index < entries_.size(); ++index) {
            if (entries_[index].running && now - entries_[index].started >= limit) timed_out_.push_back(index);
        }
        if (!timed_out_.empty()) {
            ending_ = true;
            end_worker(pid, SIGTERM);
        }
        return {};
    }

    // The supervisor's side of one worker: from its start to its end, and what its end means for the
    // tests it ran.
    Result<SupervisedEnd, IoError> run_one_worker();

    // After a worker ended: reports the tests its end costs and plans the next worker.
    Result<SupervisedEnd, IoError> after_worker(int wait_status, WorkerEnd end, bool channel_broken);

    const RunOptions& options_;
    const RunEventHandler& handler_;
    const SupervisorConfig& config_;
    RunPlan plan_;
    std::vector<EntryState> entries_;
    std::unordered_map<std::string_view, std::uint64_t> index_by_name_;
    std::vector<std::uint64_t> pending_tests_;
    std::vector<std::uint64_t> pending_benchmarks_;
    std::vector<std::uint64_t> run_again_;  // failed tests that run again first in the next worker
    std::optional<Clock::time_point> held_since_;
    std::optional<Clock::time_point> run_deadline_;
    // Of the current worker.
    std::optional<Clock::time_point> kill_deadline_;
    std::vector<std::uint64_t> timed_out_;
    Clock::time_point worker_started_;
    std::optional<int> stop_signal_;
    bool run_time_out_ = false;
    bool ending_ = false;  // the worker was told to end
    bool worker_done_ = false;
    bool worker_progress_ = false;
};

// The worker's environment: this process's, with the channel named.
std::vector<std::string> worker_environment(const WorkerChannel& channel) {
    std::vector<std::string> environment;
    const std::string prefix = std::string(ENV_WORKER) + "=";
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) environment.emplace_back(*entry);
    }
    environment.push_back(prefix + worker_channel_text(channel));
    return environment;
}

// Starts the program again as a worker in a process group of its own; its pid, or the error number.
Result<pid_t, int> spawn_worker(const WorkerChannel& channel) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The channel's ends were made close-on-exec; the worker's are handed on.
    for (const int fd : {channel.events, channel.ends, channel.answers, channel.plan}) {
        posix_spawn_file_actions_adddup2(&actions, fd, fd);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> arguments = process_arguments();
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = worker_environment(channel);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int error = posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return Err(error);
    return pid;
}

// The plan in a file of memory that the worker reads at its leisure: a pipe would make the
// supervisor wait for a worker that may never read.
int plan_file(const WorkerPlan& plan) {
    const int fd = ::memfd_create("tavu-worker-plan", MFD_CLOEXEC);
    if (fd < 0) return -1;
    const std::string bytes = encode_worker_plan(plan);
    if (!write_all_to_fd(fd, bytes) || ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

Result<SupervisedEnd, IoError> Supervisor::run_one_worker() {
    kill_deadline_.reset();
    timed_out_.clear();
    ending_ = false;
    worker_done_ = false;
    worker_progress_ = false;
    run_again_.clear();

    worker_started_ = Clock::now();
    const WorkerPlan plan = next_plan();
    Pipe events;
    Pipe ends;
    Pipe answers;
    const int plan_fd = plan_file(plan);
    const WorkerChannel channel{events.write, ends.write, answers.read, plan_fd, ::getpid()};
    Result<pid_t, int> spawned = events.ok() && ends.ok() && answers.ok() && plan_fd >= 0
                                     ? spawn_worker(channel)
                                     : Result<pid_t, int>(Err(EMFILE));
    if (plan_fd >= 0) ::close(plan_fd);
    events.close_write();
    ends.close_write();
    answers.close_read();
    if (!spawned) {
        // Nothing can run: the tests not run yet fail with the reason, and the run ends.
        const std::string message = "the test process could not be started: " + os_error_text(spawned.error());
        pending_tests_.insert(pending_tests_.end(), pending_benchmarks_.begin(), pending_benchmarks_.end());
        for (const std::uint64_t index : std::exchange(pending_tests_, {})) {
            entries_[index].started = worker_started_;
            auto goes_on = fail_running(index, message, EndedBy::Crash, {}, false);
            if (!goes_on) return Err(std::move(goes_on).error());
            if (!*goes_on) return SupervisedEnd{std::nullopt, true};
        }
        pending_benchmarks_.clear();
        return SupervisedEnd{};
    }
    const pid_t pid = *spawned;
    // A descriptor that is readable once the worker ended (the C library's own wrapper is newer).
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));

    FrameReader event_frames;
    FrameReader end_frames;
    for (const int fd : {events.read, ends.read}) ::fcntl(fd, F_SETFL, O_NONBLOCK);
    bool events_open = true;
    bool ends_open = true;
    bool broken = false;
    bool failed_fast = false;
    // Without a descriptor of the process, its end is the end of its channel.
    const auto gone = [&] { return process < 0 ? !events_open : false; };
    bool exited = false;
    while (!exited && !gone()) {
        pollfd fds[4] = {{events_open ? events.read : -1, POLLIN, 0},
                         {ends_open ? ends.read : -1, POLLIN, 0},
                         {config_.stop_signals_fd, POLLIN, 0},
                         {process, POLLIN, 0}};
        const std::optional<Clock::time_point> deadline = next_deadline();
        timespec wait{};
        if (deadline) wait = until(*deadline);
        if (::ppoll(fds, 4, deadline ? &wait : nullptr, nullptr) < 0 && errno != EINTR) break;
        if (fds[0].revents != 0 && !broken && !failed_fast) {
            events_open = read_available(events.read, event_frames);
            auto flow = on_frames(event_frames, answers.write);
            if (!flow) {
                ::kill(-pid, SIGKILL);
                return Err(std::move(flow).error());
            }
            if (*flow != Flow::GoOn) {
                // A stream that is not ours any more, or a failure that ends the run: the worker ends.
                broken = *flow == Flow::Broken;
                failed_fast = *flow == Flow::FailedFast;
                ending_ = true;
                end_worker(pid, failed_fast ? SIGKILL : SIGTERM);
            }
        } else if (fds[0].revents != 0) {
            events_open = read_available(events.read, event_frames);
        }
        if (fds[1].revents != 0) ends_open = read_available(ends.read, end_frames);
        if ((fds[2].revents & POLLIN) != 0 && !stop_signal_) {
            char number = 0;
            if (::read(config_.stop_signals_fd, &number, 1) == 1) {
                stop_signal_ = static_cast<int>(number);
                ending_ = true;
                end_worker(pid, SIGTERM);
            }
        }
        if (fds[3].revents != 0) exited = true;
        if (auto status = on_time_passed(pid); !status) {
            ::kill(-pid, SIGKILL);
            return Err(std::move(status).error());
        }
    }
    // What the worker wrote before it ended is all in the pipes now.
    if (events_open) read_available(events.read, event_frames);
    if (!broken && !failed_fast) {
        auto flow = on_frames(event_frames, answers.write);
        if (!flow) return Err(std::move(flow).error());
        broken = *flow == Flow::Broken;
        failed_fast = *flow == Flow::FailedFast;
    }
    if (ends_open) read_available(ends.read, end_frames);
    int wait_status = 0;
    while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    if (process >= 0) ::close(process);
    // What the tests of a worker that did not end well started goes with it.
    if (!(worker_done_ && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0)) ::kill(-pid, SIGKILL);
    if (failed_fast) return SupervisedEnd{std::nullopt, true};
    return after_worker(wait_status, read_end_frames(end_frames), broken);
}

Result<SupervisedEnd, IoError> Supervisor::after_worker(int wait_status, WorkerEnd end, bool channel_broken) {
    // Running: what the worker told, and what its end channel names (its last events may not have
    // been sent).
    for (const auto& [name, output] : end.outputs) {
        const auto named = index_by_name_.find(name);
        if (named == index_by_name_.end() || entries_[named->second].done || entries_[named->second].running) continue;
        entries_[named->second].running = true;
        entries_[named->second].started = worker_started_;
    }
    std::vector<std::uint64_t> running;
    for (const auto* list : {&pending_tests_, &pending_benchmarks_}) {
        for (const std::uint64_t index : *list) {
            if (entries_[index].running) running.push_back(index);
        }
    }
    // Fails each test the way `message` says, with its output so far; false once fail-fast ends the run.
    const auto fail_each = [&](const std::vector<std::uint64_t>& indices, const std::string& message, EndedBy ended_by,
                               bool may_run_again) -> Result<bool, IoError> {
        for (const std::uint64_t index : indices) {
            // A test that ended before the worker did keeps the result it had.
            if (entries_[index].done || !entries_[index].running) continue;
            auto output = end.outputs.extract(plan_.selected[index].descriptor.name);
            auto goes_on = fail_running(index, message, ended_by,
                                        output ? std::move(output.mapped()) : CapturedOutput(), may_run_again);
            if (!goes_on || !*goes_on) return goes_on;
        }
        return true;
    };

    if (stop_signal_ || run_time_out_) {
        // No test runs again: the run ends here.
        const std::string message =
            stop_signal_ ? stopped_message(*stop_signal_) : run_time_limit_message(*config_.survival.run_time_limit);
        auto reported = fail_each(running, message, stop_signal_ ? EndedBy::RunEnd : EndedBy::TimeLimit, false);
        if (!reported) return Err(std::move(reported).error());
        return SupervisedEnd{stop_signal_, true};
    }

    std::vector<std::uint64_t> cost;  // the tests this worker's end fails
    std::string message = process_ended_message(wait_status);
    EndedBy ended_by = EndedBy::Crash;
    const bool ended_well = worker_done_ && !channel_broken && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
    if (!timed_out_.empty()) {
        cost = timed_out_;
        message = timed_out_message(*config_.survival.test_time_limit);
        ended_by = EndedBy::TimeLimit;
    } else if (!ended_well) {
        // The culprit may have started after the worker last sent its events: any test not reported
        // yet was the worker's to run.
        const auto culprit = end.culprit ? index_by_name_.find(*end.culprit) : index_by_name_.end();
        if (culprit != index_by_name_.end() && !entries_[culprit->second].done) {
            EntryState& entry = entries_[culprit->second];
            if (!entry.running) entry.started = worker_started_;
            entry.running = true;
            cost = {culprit->second};
        } else {
            // The worker cannot tell (a SIGKILL from outside, an end outside any test): every test
            // running then ends with it.
            cost = running;
        }
    }
    auto reported = fail_each(cost, message, ended_by, true);
    if (!reported) return Err(std::move(reported).error());
    if (!*reported) return SupervisedEnd{std::nullopt, true};

    // A worker that ended badly without running anything would end so again: the tests it was
    // given fail with its end, instead of one worker after another.
    if (!ended_well && !worker_progress_ && cost.empty()) {
        std::vector<std::uint64_t> given = pending_tests_;
        given.insert(given.end(), pending_benchmarks_.begin(), pending_benchmarks_.end());
        for (const std::uint64_t index : given) {
            entries_[index].started = worker_started_;
            entries_[index].running = true;
        }
        auto failed = fail_each(given, message, EndedBy::Crash, false);
        if (!failed) return Err(std::move(failed).error());
        pending_tests_.clear();
        pending_benchmarks_.clear();
        return SupervisedEnd{std::nullopt, !*failed};
    }

    // The next worker: the failed tests that run again first, then the rest in order.
    std::vector<std::uint64_t> next = run_again_;
    for (const std::uint64_t index : pending_tests_) {
        entries_[index].running = false;
        if (!entries_[index].done && std::find(next.begin(), next.end(), index) == next.end()) next.push_back(index);
    }
    pending_tests_ = std::move(next);
    std::erase_if(pending_benchmarks_, [this](std::uint64_t index) {
        entries_[index].running = false;
        return entries_[index].done;
    });
    return SupervisedEnd{};
}

}  // namespace

Result<SupervisedEnd, IoError> supervise_run(const RunOptions& options, std::vector<TestCase> tests,
                                             const RunEventHandler& handler, const SupervisorConfig& config) {
    Supervisor supervisor(options, handler, config);
    return supervisor.run(std::move(tests));
}

}  // namespace tavu::test
