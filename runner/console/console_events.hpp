// The console's handler of run events: writer calls, log lines and run-state updates.
#pragma once

#include "console/log_file.hpp"
#include "execution/run_events.hpp"
#include "records/io_error.hpp"
#include "report/console_run_state.hpp"
#include "report/report_writer.hpp"

namespace tavu::test {

// Borrows the writer, the state and the log file (none when `log` is null) for the run. A result
// goes to the log, then to the writer, then into the state; the first error ends the event there.
class ConsoleEvents {
public:
    ConsoleEvents(ReportWriter& writer, ConsoleRunState& state, LogFile* log)
        : writer_(writer), state_(state), log_(log) {}

    // Taken by reference: an event (a completion above all) is not moved once more on its way in.
    IoStatus operator()(RunEvent&& event);

private:
    IoStatus on_result(TestCompletion& completion);

    ReportWriter& writer_;
    ConsoleRunState& state_;
    LogFile* log_;
};

}  // namespace tavu::test
