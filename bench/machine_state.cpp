/*
 * Collects the machine's state from sysconf and from text files under /proc and /sys. A file that
 * cannot be read yields an empty line, which the functions here turn into "unreadable" or
 * "unknown" rather than an error.
 */
#include "machine_state.hpp"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace tavu::test::bench {
namespace {

std::string first_line_of(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

std::string processor_model() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    constexpr std::string_view KEY = "model name";
    for (std::string line; std::getline(cpuinfo, line);) {
        // The 2 skips the colon and the space after it. The first match is enough, as the file
        // repeats the entry for each processor.
        if (line.starts_with(KEY) && line.find(':') != std::string::npos) return line.substr(line.find(':') + 2);
    }
    return "unknown";
}

// Lists each distinct governor once, in order of first appearance: performance, powersave,
// performance gives "performance,powersave".
std::string governors(long processors) {
    std::vector<std::string> seen;
    for (long cpu = 0; cpu < processors; ++cpu) {
        const std::string governor =
            first_line_of("/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/scaling_governor");
        if (governor.empty()) continue;
        bool known = false;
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
    // /proc/loadavg has further fields after the three averages; they are left unread.
    if (!(fields >> one >> five >> fifteen)) return "unreadable";
    return one + " " + five + " " + fifteen;
}

MachineState read_machine_state() {
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    std::string clock_source = first_line_of("/sys/devices/system/clocksource/clocksource0/current_clocksource");
    if (clock_source.empty()) clock_source = "unreadable";
    return MachineState{processors, processor_model(), load_average(), governors(processors), clock_source};
}

}  // namespace tavu::test::bench
