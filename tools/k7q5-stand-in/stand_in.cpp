// A stand-in for the single-threaded K7Q5 runner on machines without the card or its build: it
// pretends to run the generated compute-and-exchange graph and ends the way its environment asks,
// so the hardware test can be exercised end to end. See README.md for the variables.
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The build looks for this text in whatever sits at the runner path: only a file carrying it may be
// replaced by a newer stand-in; anything else is a real runner and stays.
[[gnu::used]] const char STAND_IN_MARKER[] = "TAVU_K7Q5_RUNNER_STAND_IN_MARKER";

constexpr const char* PREFIX = "K7Q5 runner stand-in: ";
constexpr int USAGE_ERROR = 2;

struct Behaviour {
    std::optional<std::string> output;
    unsigned long sleep_ms = 0;
    int signal = 0;
    int exit_code = 0;
};

std::optional<std::string_view> env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

// A whole decimal number from `min` to `max`, or nothing.
std::optional<unsigned long> parse_number(std::string_view text, unsigned long min, unsigned long max) {
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) return std::nullopt;
    return value;
}

[[noreturn]] void usage_error(const char* name, std::string_view expected, std::string_view value) {
    std::fprintf(stderr, "%s%s must be %.*s, not \"%.*s\"\n", PREFIX, name, static_cast<int>(expected.size()),
                 expected.data(), static_cast<int>(value.size()), value.data());
    std::exit(USAGE_ERROR);
}

unsigned long number_from_env(const char* name, unsigned long min, unsigned long max, std::string_view expected) {
    const auto value = env(name);
    if (!value) return 0;
    const auto number = parse_number(*value, min, max);
    if (!number) usage_error(name, expected, *value);
    return *number;
}

bool stops_the_process(int signal) {
    return signal == SIGSTOP || signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
}

// Reads and checks every variable before doing anything, so a mistake never half-runs.
Behaviour behaviour_from_env() {
    Behaviour behaviour;
    if (const auto output = env("TAVU_STAND_IN_OUTPUT")) behaviour.output = std::string(*output);
    behaviour.sleep_ms = number_from_env("TAVU_STAND_IN_SLEEP_MS", 0, 86'400'000, "milliseconds from 0 to 86400000");
    behaviour.exit_code = static_cast<int>(number_from_env("TAVU_STAND_IN_EXIT_CODE", 0, 255, "a code from 0 to 255"));
    const auto max_signal = static_cast<unsigned long>(SIGRTMAX);
    behaviour.signal = static_cast<int>(number_from_env("TAVU_STAND_IN_SIGNAL", 1, max_signal,
                                                        "a signal number from 1 to " + std::to_string(SIGRTMAX)));
    // A stopped child is never reaped by a plain wait, which would leave the launcher waiting forever.
    if (stops_the_process(behaviour.signal)) {
        usage_error("TAVU_STAND_IN_SIGNAL", "a signal that does not stop the process", *env("TAVU_STAND_IN_SIGNAL"));
    }
    return behaviour;
}

void sleep_for_millis(unsigned long millis) {
    timespec remaining{static_cast<time_t>(millis / 1000), static_cast<long>(millis % 1000) * 1'000'000};
    while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
    }
}

// Ends the process by `signal` with its default action; returns only if that action is to ignore it.
void die_by(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
}

}  // namespace

int main() {
    const Behaviour behaviour = behaviour_from_env();
    if (behaviour.output) {
        if (!behaviour.output->empty()) std::printf("%s\n", behaviour.output->c_str());
    } else {
        std::printf("%spretending to run the generated compute-and-exchange graph (no card is touched)\n", PREFIX);
        std::printf("%sgraph completed\n", PREFIX);
    }
    std::fflush(stdout);
    if (behaviour.sleep_ms > 0) sleep_for_millis(behaviour.sleep_ms);
    if (behaviour.signal != 0) die_by(behaviour.signal);
    return behaviour.exit_code;
}
