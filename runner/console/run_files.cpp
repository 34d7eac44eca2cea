/*
 * Turns environment variables into a list of output files, opens them and ties their writers to
 * the console's. requested_run_files only gathers paths; open then creates a sink per path,
 * reports before views, and stops at the first that fails. beside hands the writers over for the
 * run, and commit_all comes last, through the raw sink pointers kept here.
 */
#include "console/run_files.hpp"

#include <utility>

#include "options/environment.hpp"
#include "report/forwarding_writer.hpp"

namespace tavu::test {

RunFiles requested_run_files(const std::vector<std::string>& args) {
    RunFiles files;
    const std::string_view program = args.empty() ? std::string_view() : std::string_view(args.front());
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name stays;
    // "/bin/suite" gives "suite".
    files.program_name = std::string(program.substr(program.rfind('/') + 1));
    if (auto junit = environment_text(ENV_JUNIT_FILE)) {
        files.reports.push_back(ReportFile{ReportFormat::Junit, std::move(*junit)});
    } else if (auto xml = environment_text(ENV_XML_OUTPUT_FILE)) {
        files.reports.push_back(ReportFile{ReportFormat::Junit, std::move(*xml)});
    }
    if (auto json = environment_text(ENV_JSON_FILE)) {
        files.reports.push_back(ReportFile{ReportFormat::Json, std::move(*json)});
    }
    if (auto html = environment_text(ENV_HTML_FILE)) {
        files.views.push_back(ViewFile{RunView::Html, std::move(*html)});
    }
    if (auto trace = environment_text(ENV_TRACE_FILE)) {
        files.views.push_back(ViewFile{RunView::Trace, std::move(*trace)});
    }
    if (!files.views.empty()) files.command_line = args;
    files.shard_status = environment_text(ENV_SHARD_STATUS_FILE);
    return files;
}

Result<OpenReportFiles, IoError> OpenReportFiles::open(const RunFiles& files, const ReportSettings& settings) {
    OpenReportFiles open;
    for (const ReportFile& report : files.reports) {
        auto sink = FileSink::create(report.path);
        if (!sink) return Err{std::move(sink).error()};
        // The pointer must be taken before the next line moves the sink into its writer.
        open.sinks_.push_back(sink->get());
        open.writers_.push_back(make_file_writer(report.format, std::move(*sink), settings, files.program_name));
    }
    for (const ViewFile& view : files.views) {
        auto sink = FileSink::create(view.path);
        if (!sink) return Err{std::move(sink).error()};
        open.sinks_.push_back(sink->get());
        const RunIdentity run{files.program_name, files.command_line};
        open.writers_.push_back(make_view_writer(view.view, std::move(*sink), run));
    }
    return open;
}

std::unique_ptr<ReportWriter> OpenReportFiles::beside(std::unique_ptr<ReportWriter> console) {
    if (writers_.empty()) return console;
    writers_.insert(writers_.begin(), std::move(console));
    // The exchange leaves writers_ empty, while sinks_ still points into the writer returned here.
    return forward_to_all(std::exchange(writers_, {}));
}

// The writer from beside must still be alive here, since it owns the sinks. A failed commit leaves
// the later ones uncommitted.
IoStatus OpenReportFiles::commit_all() {
    for (FileSink* sink : sinks_) {
        if (IoStatus committed = sink->commit(); !committed) return committed;
    }
    return {};
}

}  // namespace tavu::test
