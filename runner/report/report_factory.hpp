// Creates the writer for a report format; the concrete writers stay behind this factory.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "tavu/options/run_options.hpp"
#include "tavu/process/console_sink.hpp"
#include "tavu/report/report_writer.hpp"

namespace tavu::test {

// Colour is not a setting: it comes with the sink.
struct ReportSettings {
    std::size_t name_width = 0;
    bool multithreaded = false;
    std::optional<TimeReporting> time_reporting;
};

// The writer of a run.
std::unique_ptr<ReportWriter> make_run_writer(ReportFormat format, std::unique_ptr<ConsoleSink> sink,
                                              const ReportSettings& settings);

// The writer of a listing: pretty for Pretty and Junit, terse for Terse, JSON for Json.
std::unique_ptr<ReportWriter> make_listing_writer(ReportFormat format, std::unique_ptr<ConsoleSink> sink);

}  // namespace tavu::test
