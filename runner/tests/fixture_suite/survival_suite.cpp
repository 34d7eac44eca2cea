// Tests that a run must survive: each scenario picks, by name, ordinary tests around one that ends
// its process, hangs, starts a child that hangs, or fails on its first attempt. Tests run in byte
// order of their names: the six `a_before::` tests, then the `b_` ones, then the six `c_after::`.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <tavu/test.hpp>

extern char** environ;

namespace {

// Written straight to descriptor 2, which no capture sees: the launching test waits for it.
void tell_the_launcher(const char* line) { (void)!::write(STDERR_FILENO, line, std::char_traits<char>::length(line)); }

[[noreturn]] void wait_for_ever() {
    for (;;) ::pause();
}

// Far deeper than any test thread's stack: each frame keeps a kilobyte the compiler cannot drop.
volatile int deepest = 1 << 30;
int recurse(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return depth < deepest ? recurse(depth + 1) + frame[0] : frame[0];
}

}  // namespace

namespace a_before {
TAVU_TEST(t01) { std::printf("a_before::t01 printed this\n"); }
TAVU_TEST(t02) { std::printf("a_before::t02 printed this\n"); }
TAVU_TEST(t03) { std::printf("a_before::t03 printed this\n"); }
TAVU_TEST(t04) { std::printf("a_before::t04 printed this\n"); }
TAVU_TEST(t05) { std::printf("a_before::t05 printed this\n"); }
TAVU_TEST(t06) { std::printf("a_before::t06 printed this\n"); }
}  // namespace a_before

namespace b_ends {

TAVU_TEST(segfaults) {
    std::printf("b_ends::segfaults printed this\n");
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

TAVU_TEST(aborts) {
    std::printf("b_ends::aborts printed this\n");
    std::abort();
}

TAVU_TEST(exits) {
    std::printf("b_ends::exits printed this\n");
    std::exit(0);
}

TAVU_TEST(overflows) {
    std::printf("b_ends::overflows printed this\n");
    std::printf("%d\n", recurse(0));
}

}  // namespace b_ends

namespace b_hangs {

TAVU_TEST(forever) {
    std::printf("b_hangs::forever printed this\n");
    tell_the_launcher("b_hangs::forever is waiting\n");
    wait_for_ever();
}

// Starts `sleep` and waits for it; the child's pid goes to the file TAVU_SURVIVAL_CHILD_PID names.
TAVU_TEST(in_a_child) {
    std::printf("b_hangs::in_a_child printed this\n");
    char sleep_path[] = "/bin/sleep";
    char seconds[] = "600";
    char* const argv[] = {sleep_path, seconds, nullptr};
    pid_t child = 0;
    TAVU_ASSERT(posix_spawn(&child, sleep_path, nullptr, nullptr, argv, environ) == 0, "cannot start sleep");
    const char* pid_file = std::getenv("TAVU_SURVIVAL_CHILD_PID");
    TAVU_ASSERT(pid_file != nullptr, "TAVU_SURVIVAL_CHILD_PID is not set");
    std::ofstream(pid_file) << child << "\n";
    tell_the_launcher("b_hangs::in_a_child is waiting\n");
    int status = 0;
    ::waitpid(child, &status, 0);
}

}  // namespace b_hangs

namespace b_flaky {

// Fails while the file TAVU_SURVIVAL_STATE names does not exist yet, which its first attempt makes:
// an attempt in a fresh process sees what an earlier one did.
TAVU_TEST(fails_once) {
    const char* state = std::getenv("TAVU_SURVIVAL_STATE");
    TAVU_ASSERT(state != nullptr, "TAVU_SURVIVAL_STATE is not set");
    if (std::ifstream(state).good()) {
        std::printf("b_flaky::fails_once passed this time\n");
        return;
    }
    std::ofstream(state) << "tried\n";
    std::printf("b_flaky::fails_once failed this time\n");
    TAVU_PANIC("the first attempt fails");
}

TAVU_TEST(always_fails) {
    std::printf("b_flaky::always_fails printed this\n");
    TAVU_PANIC("every attempt fails");
}

}  // namespace b_flaky

namespace c_after {
TAVU_TEST(t07) { std::printf("c_after::t07 printed this\n"); }
TAVU_TEST(t08) { std::printf("c_after::t08 printed this\n"); }
TAVU_TEST(t09) { std::printf("c_after::t09 printed this\n"); }
TAVU_TEST(t10) { std::printf("c_after::t10 printed this\n"); }
TAVU_TEST(t11) { std::printf("c_after::t11 printed this\n"); }
TAVU_TEST(t12) { std::printf("c_after::t12 printed this\n"); }
}  // namespace c_after
