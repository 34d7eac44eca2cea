// The machine-readable event stream: one JSON object per line, one line per event of a run or listing.
#pragma once

#include <memory>

#include "tavu/process/console_sink.hpp"
#include "tavu/report/report_writer.hpp"

namespace tavu::test {

std::unique_ptr<ReportWriter> make_json_report(std::unique_ptr<ConsoleSink> sink);

}  // namespace tavu::test
