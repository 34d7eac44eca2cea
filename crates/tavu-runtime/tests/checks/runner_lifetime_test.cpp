// The K7Q5 runner never outlives hardware_e2e: whatever ends the suite while the runner (here the
// stand-in, sleeping) runs, the runner is gone within a second.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace tavu::test {
namespace {

// The stand-in sleeps far longer than any check waits, so only the suite's end can end it.
constexpr const char* STAND_IN_SLEEP_MS = "60000";
constexpr const char* LAST_STAND_IN_LINE = "K7Q5 runner stand-in: graph completed\n";
// What the issue allows between the suite's end and the runner's.
constexpr std::chrono::milliseconds RUNNER_GONE_WITHIN{1000};
// Only a guard against a run that never ends: the limit of 2 s and the worker's grace of 3 s come first.
constexpr std::chrono::milliseconds HUNG_RUN_ENDS_WITHIN{30000};

struct Ending {
    const char* label;
    int signal;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.label; }

class RunnerLifetime : public ::testing::TestWithParam<Ending> {};

// hardware_e2e --ignored with its standard output and error on one pipe, which the stand-in shares:
// end of file on it means that both processes are gone.
struct SuiteProcess {
    pid_t pid = -1;
    int output = -1;
};

SuiteProcess start_suite(const std::vector<std::string>& extra_env = {}) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    // Whatever this process inherited (a background job ignores SIGINT), the suite starts with the
    // signals at their default actions, as from a terminal or a CI job.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> env_text = {std::string("TAVU_STAND_IN_SLEEP_MS=") + STAND_IN_SLEEP_MS};
    env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "TAVU_", 5) != 0) env_text.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& text : env_text) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = TAVU_HARDWARE_E2E;
    std::string ignored = "--ignored";
    char* const argv[] = {program.data(), ignored.data(), nullptr};

    SuiteProcess suite;
    const int error = posix_spawn(&suite.pid, program.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipe_fds[1]);
    if (error != 0) throw std::runtime_error("posix_spawn: " + std::string(std::strerror(error)));
    suite.output = pipe_fds[0];
    return suite;
}

// Reads until `text` has arrived or end of file; what was read.
std::string read_until(int fd, const std::string& text) {
    std::string bytes;
    char buffer[4096];
    while (bytes.find(text) == std::string::npos) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

// Whether end of file arrives within `limit`, reading whatever comes before it.
bool end_of_file_within(int fd, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(std::max<long>(0, left.count())));
        if (ready == 0) return false;
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

TEST_P(RunnerLifetime, StandInIsGoneWithinASecondOfTheSuite) {
    const Ending& ending = GetParam();
    SuiteProcess suite = start_suite();
    const std::string before = read_until(suite.output, LAST_STAND_IN_LINE);
    ASSERT_NE(before.find(LAST_STAND_IN_LINE), std::string::npos) << "the stand-in never ran:\n" << before;

    ASSERT_EQ(::kill(suite.pid, ending.signal), 0);
    EXPECT_TRUE(end_of_file_within(suite.output, RUNNER_GONE_WITHIN))
        << "the stand-in still holds the suite's output a second after the suite got " << ending.label;
    ::close(suite.output);

    int wait_status = 0;
    ASSERT_EQ(::waitpid(suite.pid, &wait_status, 0), suite.pid);
    // The suite itself ends by the signal (after passing SIGINT and SIGTERM on to the runner).
    EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == ending.signal) << "wait status " << wait_status;
}

// Supervised with a time limit, the suite ends the hung runner's test by itself: the worker and the
// runner are ended, the test fails, and the suite ends with the failure status.
TEST(SupervisedTimeLimit, EndsTheHungRunnerAndTheRun) {
    SuiteProcess suite = start_suite({"TAVU_TEST_SUPERVISE=1", "TAVU_TEST_TIMEOUT=2"});
    const std::string output = read_until(suite.output, "\ntest result: ");
    // Everything the suite and the runner print ends once both are gone.
    EXPECT_TRUE(end_of_file_within(suite.output, HUNG_RUN_ENDS_WITHIN)) << output;
    ::close(suite.output);
    int wait_status = 0;
    ASSERT_EQ(::waitpid(suite.pid, &wait_status, 0), suite.pid);
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 101) << "wait status " << wait_status;
    EXPECT_NE(output.find("test generated_compute_exchange_graph_runs_end_to_end ... FAILED\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("note: test timed out after 2s\n"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Endings, RunnerLifetime,
                         ::testing::Values(Ending{"SIGTERM", SIGTERM}, Ending{"SIGINT", SIGINT},
                                           Ending{"SIGKILL", SIGKILL}),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tavu::test
