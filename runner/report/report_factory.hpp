// Creates the writer for a report format; the concrete writers stay behind this factory.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options/run_options.hpp"
#include "output/console_sink.hpp"
#include "report/report_settings.hpp"
#include "report/report_writer.hpp"

namespace tavu::test {

// The writer of a run.
std::unique_ptr<ReportWriter> make_run_writer(ReportFormat format, std::unique_ptr<ConsoleSink> sink,
                                              const ReportSettings& settings);

// The writer of a listing: pretty for Pretty and Junit, terse for Terse, JSON for Json (with each
// test's kind when `with_kinds`).
std::unique_ptr<ReportWriter> make_listing_writer(ReportFormat format, std::unique_ptr<ConsoleSink> sink,
                                                  bool with_kinds = false);

// The writer of a report file beside the console's report. A JUnit file names its suite
// `program_name` and carries what CI servers show; the other formats are written as on the console.
std::unique_ptr<ReportWriter> make_file_writer(ReportFormat format, std::unique_ptr<ConsoleSink> sink,
                                               const ReportSettings& settings, std::string_view program_name);

std::unique_ptr<ReportWriter> make_view_writer(RunView view, std::unique_ptr<ConsoleSink> sink, const RunIdentity& run);

}  // namespace tavu::test
