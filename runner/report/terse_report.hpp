// The compact human-readable report: one character per test, wrapped into counted lines.
#pragma once

#include <cstddef>
#include <memory>

#include "output/console_sink.hpp"
#include "report/report_settings.hpp"
#include "report/report_writer.hpp"

namespace tavu::test {

// A full line holds TERSE_LINE_LIMIT - 1 result characters before its progress counter: 87 results
// and a counter such as " 8700/9999" stay within a 100-column terminal.
inline constexpr std::size_t TERSE_LINE_LIMIT = 88;

// Execution times are never shown, so the settings' time reporting is not used.
std::unique_ptr<ReportWriter> make_terse_report(std::unique_ptr<ConsoleSink> sink, const ReportSettings& settings);

}  // namespace tavu::test
