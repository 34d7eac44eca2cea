// The default human-readable report: one line per test, sections, and a summary line.
#pragma once

#include <memory>

#include "output/console_sink.hpp"
#include "report/report_settings.hpp"
#include "report/report_writer.hpp"

namespace tavu::test {

std::unique_ptr<ReportWriter> make_pretty_report(std::unique_ptr<ConsoleSink> sink, const ReportSettings& settings);

}  // namespace tavu::test
