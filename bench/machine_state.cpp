/*
 * Reads what Linux tells about the machine from /proc and /sys, once as a description to print and
 * twice as growing counters whose differences show outside interference. A file that is missing or
 * cannot be read gives an empty line, which ends as "unreadable", "unknown" or an empty optional
 * and never as an error. The parsers of counters take a line rather than a path, so they work on
 * any text of that form. contention_between needs its readings in order, the earlier one first.
 */
#include "machine_state.hpp"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/numbers.hpp"

namespace tavu::test::bench {
namespace {

std::string first_line_of(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The words of `line` that spaces separate, runs of spaces as one.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        line.remove_prefix(start);
        // The last word has no space after it, and the minimum turns "not found" into the end of
        // the line.
        const std::size_t end = std::min(line.find(' '), line.size());
        words.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
    return words;
}

std::optional<std::uint64_t> number_of(std::string_view text) {
    const Result<std::uint64_t, std::string> number = parse_unsigned(text);
    if (!number) return std::nullopt;
    return *number;
}

// None when the whole did not grow.
std::optional<double> share_of(double part, double whole) {
    if (whole <= 0) return std::nullopt;
    return part / whole;
}

std::string processor_model() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    constexpr std::string_view KEY = "model name";
    for (std::string line; std::getline(cpuinfo, line);) {
        // Skips the colon and the space after it. The first processor listed answers for the whole
        // machine.
        if (line.starts_with(KEY) && line.find(':') != std::string::npos) return line.substr(line.find(':') + 2);
    }
    return "unknown";
}

std::string governors(long processors) {
    std::vector<std::string> seen;
    for (long cpu = 0; cpu < processors; ++cpu) {
        const std::string governor =
            first_line_of("/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/scaling_governor");
        // A processor without the file is left out, so "unreadable" appears only when none has
        // one.
        if (governor.empty()) continue;
        bool known = false;
        // Keeps each governor once, in the order first met: performance, powersave, performance
        // gives "performance,powersave".
        for (const std::string& other : seen) known = known || other == governor;
        if (!known) seen.push_back(governor);
    }
    if (seen.empty()) return "unreadable";
    std::string text = seen.front();
    for (std::size_t i = 1; i < seen.size(); ++i) text += "," + seen[i];
    return text;
}

}  // namespace

std::string load_average() {
    std::istringstream fields(first_line_of("/proc/loadavg"));
    std::string one, five, fifteen;
    if (!(fields >> one >> five >> fifteen)) return "unreadable";
    return one + " " + five + " " + fifteen;
}

std::optional<ProcessorTicks> processor_ticks_of(std::string_view stat_line) {
    // user, nice, system, idle, iowait, irq, softirq, steal; the guests' time after them is within user.
    constexpr std::size_t KINDS = 8;
    constexpr std::size_t STEAL = 7;
    const std::vector<std::string_view> words = words_of(stat_line);
    // The word must be exactly "cpu": lines such as "cpu0" count a single processor. The size
    // check also keeps the indexing below within the words.
    if (words.size() < 1 + KINDS || words[0] != "cpu") return std::nullopt;
    ProcessorTicks ticks{0, 0};
    for (std::size_t kind = 0; kind < KINDS; ++kind) {
        const std::optional<std::uint64_t> count = number_of(words[1 + kind]);
        if (!count) return std::nullopt;
        // Stolen ticks count in the total too, which makes them a share of it. "cpu 100 0 50 800
        // 10 0 5 35 20 0" gives a total of 1000 with 35 stolen, and the guests' 20 is not added a
        // second time.
        ticks.total += *count;
        if (kind == STEAL) ticks.stolen = *count;
    }
    return ticks;
}

std::optional<std::uint64_t> waiting_micros_of(std::string_view pressure_line) {
    constexpr std::string_view TOTAL = "total=";
    const std::vector<std::string_view> words = words_of(pressure_line);
    if (words.empty() || words[0] != "some") return std::nullopt;
    // Found by its prefix and not its position: "some avg10=1.50 avg60=0.80 avg300=0.20
    // total=250000" gives 250000.
    for (std::string_view word : words) {
        if (word.starts_with(TOTAL)) return number_of(word.substr(TOTAL.size()));
    }
    return std::nullopt;
}

MachineCounters read_machine_counters() {
    // Braces evaluate in order, so the clock is read right after the pressure total that is later
    // divided by the time between two readings.
    return MachineCounters{processor_ticks_of(first_line_of("/proc/stat")),
                           waiting_micros_of(first_line_of("/proc/pressure/cpu")), std::chrono::steady_clock::now()};
}

Contention contention_between(const MachineCounters& start, const MachineCounters& end) {
    Contention contention;
    if (start.ticks && end.ticks) {
        // Subtracted as integers first, so large counters lose nothing. Going from 35 stolen of
        // 1000 to 135 of 3000 gives 100 / 2000, or 0.05.
        contention.stolen =
            share_of(double(end.ticks->stolen - start.ticks->stolen), double(end.ticks->total - start.ticks->total));
    }
    if (start.waiting_micros && end.waiting_micros) {
        // In microseconds, the unit of the pressure total: 2,500,000 waited over a run of 10 s
        // gives 0.25.
        const double micros = std::chrono::duration<double, std::micro>(end.read_at - start.read_at).count();
        contention.waiting = share_of(double(*end.waiting_micros - *start.waiting_micros), micros);
    }
    return contention;
}

MachineState read_machine_state() {
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    std::string clock_source = first_line_of("/sys/devices/system/clocksource/clocksource0/current_clocksource");
    if (clock_source.empty()) clock_source = "unreadable";
    return MachineState{processors, processor_model(), load_average(), governors(processors), clock_source};
}

}  // namespace tavu::test::bench
