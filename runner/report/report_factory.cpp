/*
 * Chooses and builds the writer for a console run, a listing, a report file or a view of a run.
 * Each function takes ownership of the sink and moves it into the one writer it returns. The
 * return after each switch catches values outside the enumerators, falling back to the pretty
 * report or, for views, to HTML.
 */
#include "report/report_factory.hpp"

#include <chrono>

#include "report/html_report.hpp"
#include "report/json_report.hpp"
#include "report/junit_report.hpp"
#include "report/pretty_report.hpp"
#include "report/terse_report.hpp"
#include "report/trace_file.hpp"

namespace tavu::test {

std::unique_ptr<ReportWriter> make_run_writer(ReportFormat format, std::unique_ptr<ConsoleSink> sink,
                                              const ReportSettings& settings) {
    switch (format) {
        case ReportFormat::Pretty: return make_pretty_report(std::move(sink), settings);
        case ReportFormat::Terse: return make_terse_report(std::move(sink), settings);
        // The JSON and JUnit writers take no ReportSettings, so padding, threading and time
        // options have no effect on them here.
        case ReportFormat::Json: return make_json_report(std::move(sink));
        case ReportFormat::Junit: return make_junit_report(std::move(sink));
    }
    return make_pretty_report(std::move(sink), settings);
}

// Only the JSON listing uses `with_kinds`; the other formats ignore it.
std::unique_ptr<ReportWriter> make_listing_writer(ReportFormat format, std::unique_ptr<ConsoleSink> sink,
                                                  bool with_kinds) {
    const ReportSettings listing{};  // no padding, not multithreaded, no times
    switch (format) {
        case ReportFormat::Pretty:
        case ReportFormat::Junit: return make_pretty_report(std::move(sink), listing);
        case ReportFormat::Terse: return make_terse_report(std::move(sink), listing);
        case ReportFormat::Json: return make_json_report(std::move(sink), JsonSettings{with_kinds});
    }
    return make_pretty_report(std::move(sink), listing);
}

std::unique_ptr<ReportWriter> make_file_writer(ReportFormat format, std::unique_ptr<ConsoleSink> sink,
                                               const ReportSettings& settings, std::string_view program_name) {
    // Only JUnit differs between file and console: the program's name becomes the suite name and
    // CI details are on. For other formats program_name is unused and the console's choice
    // applies.
    if (format == ReportFormat::Junit) {
        return make_junit_report(std::move(sink), JunitSettings{std::string(program_name), true});
    }
    return make_run_writer(format, std::move(sink), settings);
}

std::unique_ptr<ReportWriter> make_view_writer(RunView view, std::unique_ptr<ConsoleSink> sink,
                                               const RunIdentity& run) {
    // A steady clock never runs backwards, so intervals between readings stay valid when the
    // system time is changed. Its readings are not calendar times.
    const ReportClock clock = [] { return std::chrono::steady_clock::now(); };
    switch (view) {
        case RunView::Html: return make_html_report(std::move(sink), run, clock);
        case RunView::Trace: return make_trace_file(std::move(sink), run, clock);
    }
    return make_html_report(std::move(sink), run, clock);
}

}  // namespace tavu::test
