// A report writer that implements only what its format writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "records/captured_output.hpp"
#include "records/duration.hpp"
#include "records/io_error.hpp"
#include "records/test_completion.hpp"
#include "records/test_descriptor.hpp"
#include "records/test_outcome.hpp"
#include "report/report_writer.hpp"

namespace tavu::test {

// Every operation writes nothing and succeeds; the run succeeds when nothing failed.
class ReportWriterBase : public ReportWriter {
public:
    IoStatus on_discovery_start() override { return {}; }
    IoStatus on_test_discovered(const TestDescriptor&, std::string_view) override { return {}; }
    IoStatus on_discovery_finish(const DiscoveryState&) override { return {}; }
    IoStatus on_run_start(std::uint64_t, std::optional<std::uint64_t>) override { return {}; }
    IoStatus on_test_start(const TestDescriptor&) override { return {}; }
    IoStatus on_timeout(const TestDescriptor&) override { return {}; }
    IoStatus on_result(const TestCompletion&, const ConsoleRunState&) override { return {}; }
    RunFinish on_run_finish(const ConsoleRunState& state) override { return run_finished(IoStatus{}, state); }

protected:
    // What on_run_finish gives once its text went out with `written`.
    static RunFinish run_finished(const IoStatus& written, const ConsoleRunState& state) {
        if (!written) return Err{written.error()};
        return state.failed == 0;
    }
};

}  // namespace tavu::test
