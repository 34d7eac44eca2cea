// The XML report: one JUnit-style document on one line, written when the run finishes.
#pragma once

#include <memory>

#include "tavu/report/console_sink.hpp"
#include "tavu/report/report_writer.hpp"

namespace tavu::test {

// Runs only: the listing operations fail with the error Error { kind: Other, message: "not yet implemented!" }.
std::unique_ptr<ReportWriter> make_junit_report(std::unique_ptr<ConsoleSink> sink);

}  // namespace tavu::test
