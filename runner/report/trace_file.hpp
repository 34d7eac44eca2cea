// The run in the Trace Event Format (JSON), as trace viewers open it: one complete event per test on
// its lane, long-running warnings and failures as instant events on the test's lane.
#pragma once

#include <memory>

#include "output/console_sink.hpp"
#include "report/report_settings.hpp"
#include "report/report_writer.hpp"
#include "report/run_timeline.hpp"

namespace tavu::test {

// Runs only: a listing writes nothing. A lane is a thread of the trace (its id the lane's number,
// from 1), the run its one process; times are whole microseconds from the run's start, read from `clock`.
std::unique_ptr<ReportWriter> make_trace_file(std::unique_ptr<ConsoleSink> sink, const RunIdentity& run,
                                              ReportClock clock);

}  // namespace tavu::test
