// One run reported several ways at once: the console's report and report files.
#pragma once

#include <memory>
#include <vector>

#include "report/report_writer.hpp"

namespace tavu::test {

// Calls every writer in turn with each event and gives the first error, without calling the writers
// after it (the run ends on it). A run's success is the first writer's answer.
std::unique_ptr<ReportWriter> forward_to_all(std::vector<std::unique_ptr<ReportWriter>> writers);

}  // namespace tavu::test
