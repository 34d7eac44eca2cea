#include "failure/process_end.hpp"

#include <atomic>

namespace tavu::test {
namespace {

// A plain atomic in static storage: signal handlers read it.
std::atomic<ProcessEndReporter> reporter{nullptr};

}  // namespace

void set_process_end_reporter(ProcessEndReporter process_end) noexcept { reporter.store(process_end); }

ProcessEndReporter process_end_reporter() noexcept { return reporter.load(); }

}  // namespace tavu::test
