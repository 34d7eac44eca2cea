// The XML report: one JUnit-style document on one line, written when the run finishes.
#pragma once

#include <memory>
#include <string>

#include "output/console_sink.hpp"
#include "report/report_writer.hpp"

namespace tavu::test {

// The document's variant; the defaults give the console's document.
struct JunitSettings {
    // The suite's name and package. A file names it after the program, so that the files of several
    // programs merge without two suites of one name.
    std::string suite_name = "test";
    // What CI servers' summaries show, for a file: every failure with a message (the first line of
    // its panic message; the whole text inside when it has more lines), ignored tests as skipped test
    // cases with their reason, times measured whether or not the run reports them, the suite's time;
    // a test the run stopped before it finished is an error of the run, not a failure.
    bool ci_details = false;
};

// Runs only: a listing in this format is written by the pretty writer.
std::unique_ptr<ReportWriter> make_junit_report(std::unique_ptr<ConsoleSink> sink, JunitSettings settings = {});

}  // namespace tavu::test
