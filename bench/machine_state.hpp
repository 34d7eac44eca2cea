// The state of the machine while it measured, printed with each run so that two runs can be compared.
#pragma once

#include <string>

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

}  // namespace tavu::test::bench
