/*
 * Turns the raw status word of waitpid into one line of text by testing its bit fields in order:
 * normal exit, death by signal, stop, continue, and last a fallback that prints the number. The
 * signal helpers supply the number and, where there is one, the name.
 */
#include "records/exit_status_text.hpp"

#include <array>
#include <cstdio>
#include <string_view>

namespace tavu::test {
namespace {

// Linux x86-64 names of the classic signals, by number; real-time signals have no name here.
constexpr std::array<std::string_view, 32> SIGNAL_NAMES = {
    "",          "SIGHUP",  "SIGINT",    "SIGQUIT", "SIGILL",   "SIGTRAP", "SIGABRT", "SIGBUS",   // 0 to 7
    "SIGFPE",    "SIGKILL", "SIGUSR1",   "SIGSEGV", "SIGUSR2",  "SIGPIPE", "SIGALRM", "SIGTERM",  // 8 to 15
    "SIGSTKFLT", "SIGCHLD", "SIGCONT",   "SIGSTOP", "SIGTSTP",  "SIGTTIN", "SIGTTOU", "SIGURG",   // 16 to 23
    "SIGXCPU",   "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGWINCH", "SIGIO",   "SIGPWR",  "SIGSYS",   // 24 to 31
};

std::string lowercase_hex(unsigned value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%x", value);
    return digits;
}

}  // namespace

std::string_view signal_name(int signal) noexcept {
    return signal >= 1 && signal <= 31 ? SIGNAL_NAMES[static_cast<std::size_t>(signal)] : std::string_view();
}

std::string signal_text(int signal) {
    std::string text = std::to_string(signal);
    if (const std::string_view name = signal_name(signal); !name.empty()) {
        text += " (";
        text += name;
        text += ')';
    }
    return text;
}

// The order of the tests matters, since each relies on the earlier ones having failed. 0x0300 has
// its low seven bits clear and gives "exit status: 3"; 0x89 gives signal 9 with the core flag 0x80
// set.
std::string exit_status_text(int wait_status) {
    const int low_seven = wait_status & 0x7f;
    const int high_byte = (wait_status >> 8) & 0xff;
    if (low_seven == 0) return "exit status: " + std::to_string(high_byte);
    if (low_seven != 0x7f) {
        const bool core_dumped = (wait_status & 0x80) != 0;
        return "signal: " + signal_text(low_seven) + (core_dumped ? " (core dumped)" : "");
    }
    // The whole low byte is compared here, so 0xffff falls through to the next test, while 0x137f
    // reads as stopped by signal 19 (SIGSTOP).
    if ((wait_status & 0xff) == 0x7f) return "stopped (not terminated) by signal: " + signal_text(high_byte);
    if (wait_status == 0xffff) return "continued (WIFCONTINUED)";
    return "unrecognised wait status: " + std::to_string(wait_status) + " 0x" +
           lowercase_hex(static_cast<unsigned>(wait_status));
}

}  // namespace tavu::test
