// The machine-readable event stream: one JSON object per line, one line per event of a run or listing.
#pragma once

#include <memory>

#include "output/console_sink.hpp"
#include "report/report_writer.hpp"

namespace tavu::test {

struct JsonSettings {
    // Each discovered test's kind ("unit", "integration", "doc", "unclassified") as a last member.
    bool listing_kinds = false;
};

std::unique_ptr<ReportWriter> make_json_report(std::unique_ptr<ConsoleSink> sink, JsonSettings settings = {});

}  // namespace tavu::test
