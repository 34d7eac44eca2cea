// The top of the runner: from the suite's table and the command line to the exit status.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "console/run_files.hpp"
#include "options/run_options.hpp"
#include "output/console_sink.hpp"
#include "records/test_case.hpp"
#include "report/report_writer.hpp"
#include "supervision/survival_settings.hpp"

namespace tavu::test {

// The one colour decision of a run: the colours of the terminal entry that TERM names, when the
// options enable colour and the database has that entry; nothing otherwise.
std::optional<TerminalColors> report_colors(const RunOptions& options);

// Runs the tests and reports them through `sink`, and into the report files of `files`; on success
// gives whether the run succeeded. A run ended early by `survival`'s time limits, or by a stop
// signal, completes its reports and ends the process inside (by the signal, or with the failure
// status).
RunFinish run_console(const RunOptions& options, std::vector<TestCase> tests, std::unique_ptr<ConsoleSink> sink,
                      const RunFiles& files = {}, const SurvivalSettings& survival = {});

// "error: io error when listing tests: ..." on standard error, then the failure status.
[[noreturn]] void exit_with_io_error(const IoError& error);

}  // namespace tavu::test
