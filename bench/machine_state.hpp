// The state of the machine while it measured, printed with each run so that two runs can be compared.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavu::test::bench {

struct MachineState {
    long processors;
    std::string processor_model;  // "unknown" where /proc/cpuinfo names none
    std::string load_average;     // over 1, 5 and 15 minutes
    std::string governor;         // each governor in use, "unreadable" without frequency scaling (virtual machines)
    std::string clock_source;
};

MachineState read_machine_state();

// The load average over 1, 5 and 15 minutes, "unreadable" without /proc/loadavg.
std::string load_average();

// The time of all processors together, in the kernel's ticks: the whole and the part the hypervisor
// gave to other virtual machines while this one had work ready.
struct ProcessorTicks {
    std::uint64_t total;
    std::uint64_t stolen;
};

// From the first line of /proc/stat ("cpu  user nice system idle iowait irq softirq steal ...").
std::optional<ProcessorTicks> processor_ticks_of(std::string_view stat_line);
// From the first line of /proc/pressure/cpu ("some avg10=... total=MICROSECONDS"): for how long some
// task that could run waited for a processor.
std::optional<std::uint64_t> waiting_micros_of(std::string_view pressure_line);

// Counters of the machine that grow while it runs, read at the start and at the end of a run; a
// counter the kernel does not give is none.
struct MachineCounters {
    std::optional<ProcessorTicks> ticks;
    std::optional<std::uint64_t> waiting_micros;
    std::chrono::steady_clock::time_point read_at;
};

MachineCounters read_machine_counters();

// What slowed a run down from outside, between two readings: the share of the processors' time
// stolen by the hypervisor, and the share of the run's time in which some task waited for a processor
// (other work on the machine, this run's own threads included). None where a counter is missing.
struct Contention {
    std::optional<double> stolen;
    std::optional<double> waiting;
};

Contention contention_between(const MachineCounters& start, const MachineCounters& end);

}  // namespace tavu::test::bench
