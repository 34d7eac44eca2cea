// The HTML report: one self-contained page that shows a run to people, written when the run finishes.
#pragma once

#include <cstddef>
#include <memory>

#include "output/console_sink.hpp"
#include "report/report_settings.hpp"
#include "report/report_writer.hpp"
#include "report/run_timeline.hpp"

namespace tavu::test {

// A failing test's output longer than the two together keeps its first HTML_OUTPUT_HEAD and last
// HTML_OUTPUT_TAIL bytes in the page (cut at line ends where it can): its panic report is at the end,
// and a page of a few MB still opens at once. The console and the other files keep everything.
inline constexpr std::size_t HTML_OUTPUT_HEAD = 16 * 1024;
inline constexpr std::size_t HTML_OUTPUT_TAIL = 48 * 1024;

// Runs only: a listing writes nothing. Each test's start and end are read from `clock`.
std::unique_ptr<ReportWriter> make_html_report(std::unique_ptr<ConsoleSink> sink, const RunIdentity& run,
                                               ReportClock clock);

}  // namespace tavu::test
