// The XML report: one JUnit-style document on one line, written when the run finishes.
#pragma once

#include <memory>

#include "tavu/process/console_sink.hpp"
#include "tavu/report/report_writer.hpp"

namespace tavu::test {

// Runs only: a listing in this format is written by the pretty writer.
std::unique_ptr<ReportWriter> make_junit_report(std::unique_ptr<ConsoleSink> sink);

}  // namespace tavu::test
