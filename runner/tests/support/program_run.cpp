/*
 * Starts a program with its standard output and error connected to this process, gathers both
 * until they close, then waits for the program and records its status and cost. run_program builds
 * the environment, arguments and descriptors before the spawn, and the ProgramRun methods
 * interpret the wait status it stores.
 */
#include "runner/tests/support/program_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace tavu::test::testing {

bool ProgramRun::exited() const { return WIFEXITED(wait_status); }
// -1 can't be mistaken for a real exit code, as those run from 0 to 255.
int ProgramRun::exit_code() const { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }
bool ProgramRun::killed_by(int signal) const { return WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == signal; }

namespace {

// Starts from this process's environment and applies the launch's changes on top. Going through a
// map leaves one entry for each name, in sorted order.
std::vector<std::string> child_environment(const ProgramLaunch& launch) {
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        // Split at the first "=", so a value may itself contain one: "A=b=c" gives the name "A"
        // and the value "b=c".
        const auto eq = entry.find('=');
        if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : launch.env) {
        if (value) {
            merged[name] = *value;
        } else {
            merged.erase(name);
        }
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : merged) out.push_back(name + "=" + value);
    return out;
}

double seconds_of(const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; }

void check(int rc, const char* what) {
    if (rc != 0) throw std::runtime_error(std::string(what) + " failed");
}

}  // namespace

ProgramRun run_program(const ProgramLaunch& launch) {
    int out_pipe[2], err_pipe[2];
    if (launch.stdout_is_terminal) {
        check(openpty(&out_pipe[0], &out_pipe[1], nullptr, nullptr, nullptr), "openpty");
        // openpty takes no close-on-exec flag, unlike pipe2, so it is set afterwards on both ends.
        fcntl(out_pipe[0], F_SETFD, FD_CLOEXEC);
        fcntl(out_pipe[1], F_SETFD, FD_CLOEXEC);
    } else {
        check(pipe2(out_pipe, O_CLOEXEC), "pipe");
    }
    check(pipe2(err_pipe, O_CLOEXEC), "pipe");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 stay open in the started program, while the originals close on exec.
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devnull, STDIN_FILENO);
    if (launch.working_directory) posix_spawn_file_actions_addchdir_np(&actions, launch.working_directory->c_str());

    std::vector<std::string> argv_text{launch.program_name.value_or(launch.path)};
    argv_text.insert(argv_text.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of argv_text, so that vector must be complete before this
    // loop and unchanged until the spawn. The same holds for env_text and envp.
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = child_environment(launch);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    // A reader that has gone away: the child's first write to standard output fails. Gone before the
    // child starts, so that no write can land in a pipe still open for reading.
    if (launch.close_stdout) {
        ::close(out_pipe[0]);
        out_pipe[0] = -1;
    }

    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, launch.path.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The write ends are closed here too: while this process held one open, reading would never
    // reach the end and the loop below would not finish.
    posix_spawn_file_actions_destroy(&actions);
    ::close(devnull);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (rc != 0) throw std::runtime_error("cannot start " + launch.path);

    ProgramRun run;
    // Both streams are served by one poll, so the program can't get stuck on a full pipe while
    // this process waits on the other. poll skips entries whose descriptor is negative, which is
    // how a closed stream leaves the set.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_count = launch.close_stdout ? 1 : 2;
    if (launch.close_stdout) fds[0].fd = -1;
    char buffer[65536];
    while (open_count > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            // A pseudo-terminal whose other end has closed gives an error (EIO) on Linux instead
            // of 0 bytes, so errors other than EINTR count as the end of the stream.
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
                // The program has not been waited for yet, so its pid can't have been reused and
                // the callback may signal it.
                if (i == 1 && launch.on_error_output) launch.on_error_output(pid, run.err);
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    rusage usage{};
    // Waiting only after both streams have ended keeps late output; a signal that interrupts the
    // wait just repeats it.
    while (::wait4(pid, &run.wait_status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.processor_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    return run;
}

}  // namespace tavu::test::testing
