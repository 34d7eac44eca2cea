// Files a run writes for the tools that started it, as the environment names them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "options/run_options.hpp"
#include "output/file_sink.hpp"
#include "records/io_error.hpp"
#include "report/report_factory.hpp"
#include "report/report_writer.hpp"

namespace tavu::test {

// A report written to a file whatever format the console shows.
struct ReportFile {
    ReportFormat format;
    std::string path;
};

// A view of the run written to a file.
struct ViewFile {
    RunView view;
    std::string path;
};

struct RunFiles {
    std::string program_name;               // the executable's file name: a JUnit file names its suite after it
    std::vector<std::string> command_line;  // every process argument, for the views
    std::vector<ReportFile> reports;
    std::vector<ViewFile> views;
    std::optional<std::string> shard_status;  // touched when the run starts, to say it kept its shard
};

// What TAVU_TEST_JUNIT_FILE (else XML_OUTPUT_FILE), TAVU_TEST_JSON_FILE, TAVU_TEST_HTML_FILE,
// TAVU_TEST_TRACE_FILE and TEST_SHARD_STATUS_FILE ask for; `args` are the process arguments.
RunFiles requested_run_files(const std::vector<std::string>& args);

// The writers of the requested reports, each over its file; the files become visible only through
// commit_all, after the run.
class OpenReportFiles {
public:
    static Result<OpenReportFiles, IoError> open(const RunFiles& files, const ReportSettings& settings);

    // `console` alone when no file was asked for, else a writer that forwards to it and to the files.
    std::unique_ptr<ReportWriter> beside(std::unique_ptr<ReportWriter> console);
    // Renames every file into place; gives the first error.
    IoStatus commit_all();

private:
    std::vector<std::unique_ptr<ReportWriter>> writers_;
    std::vector<FileSink*> sinks_;  // owned by writers_ (later by the forwarding writer), in the same order
};

}  // namespace tavu::test
