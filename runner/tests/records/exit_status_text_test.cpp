/*
 * Checks the text made from a raw Linux wait status, the integer that waitpid fills in. A
 * hand-written table covers exits, kills, stops, the continued value and bit patterns that fit
 * none of these. A loop then builds the killed, core-dumped and stopped statuses of signals 1 to
 * 31 and compares their texts with a separate list of names.
 */
#include "records/exit_status_text.hpp"

#include <array>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tavu::test {
namespace {

struct StatusCase {
    int wait_status;
    std::string_view text;
};

TEST(ExitStatusText, RendersEachKindOfEnd) {
    // The low seven bits hold the killing signal, 0x80 marks a core dump, and the next byte holds
    // the exit code or the stopping signal. So 0x008b is 0x80 with 0x0b, signal 11 with a core,
    // and 0x137f is a stop by 0x13, signal 19. Signals 32, 34 and 64 show a bare number without a
    // name.
    const StatusCase cases[] = {
        {0x0000, "exit status: 0"},
        {0x0300, "exit status: 3"},
        {0xff00, "exit status: 255"},
        {0x0009, "signal: 9 (SIGKILL)"},
        {0x000b, "signal: 11 (SIGSEGV)"},
        {0x008b, "signal: 11 (SIGSEGV) (core dumped)"},
        {0x0086, "signal: 6 (SIGABRT) (core dumped)"},
        {0x0022, "signal: 34"},
        {0x00a2, "signal: 34 (core dumped)"},
        {0x0040, "signal: 64"},
        {0x0020, "signal: 32"},
        {0x137f, "stopped (not terminated) by signal: 19 (SIGSTOP)"},
        {0x147f, "stopped (not terminated) by signal: 20 (SIGTSTP)"},
        {0x227f, "stopped (not terminated) by signal: 34"},
        {0x007f, "stopped (not terminated) by signal: 0"},
        {0xffff, "continued (WIFCONTINUED)"},
        {0x00ff, "unrecognised wait status: 255 0xff"},
        {0x13ff, "unrecognised wait status: 5119 0x13ff"},
        {0x1ffff, "unrecognised wait status: 131071 0x1ffff"},
        {-1, "unrecognised wait status: -1 0xffffffff"},
    };
    for (const StatusCase& c : cases) {
        EXPECT_EQ(exit_status_text(c.wait_status), c.text) << "wait status 0x" << std::hex << c.wait_status;
    }
}

// Linux x86-64 numbering, written out independently of the implementation's table.
constexpr std::array<std::string_view, 31> NAMES_FROM_ONE = {
    "SIGHUP",  "SIGINT",    "SIGQUIT", "SIGILL",   "SIGTRAP", "SIGABRT", "SIGBUS",  "SIGFPE",
    "SIGKILL", "SIGUSR1",   "SIGSEGV", "SIGUSR2",  "SIGPIPE", "SIGALRM", "SIGTERM", "SIGSTKFLT",
    "SIGCHLD", "SIGCONT",   "SIGSTOP", "SIGTSTP",  "SIGTTIN", "SIGTTOU", "SIGURG",  "SIGXCPU",
    "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGWINCH", "SIGIO",   "SIGPWR",  "SIGSYS",
};

TEST(ExitStatusText, NamesEverySignalFromOneToThirtyOneWhenKilledOrStopped) {
    for (int signal = 1; signal <= 31; ++signal) {
        // The list starts at signal 1, so signal 9 is read from index 8.
        const std::string named =
            std::to_string(signal) + " (" + std::string(NAMES_FROM_ONE[static_cast<std::size_t>(signal - 1)]) + ")";
        EXPECT_EQ(exit_status_text(signal), "signal: " + named);
        EXPECT_EQ(exit_status_text(signal | 0x80), "signal: " + named + " (core dumped)");
        EXPECT_EQ(exit_status_text((signal << 8) | 0x7f), "stopped (not terminated) by signal: " + named);
    }
}

}  // namespace
}  // namespace tavu::test
