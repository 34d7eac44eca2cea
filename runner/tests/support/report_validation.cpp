/*
 * Turns a captured report into a text of complaints, where an empty text means none were found.
 * The kind of stream picks the check: JSON lines are parsed in this process, while a JUnit
 * document is written to a temporary file and handed to an xmllint child process. What that child
 * prints becomes the complaint when it fails.
 */
#include "runner/tests/support/report_validation.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

namespace tavu::test::testing {

std::string json_lines_problems(std::string_view stream) {
    std::string problems;
    if (!stream.empty() && !stream.ends_with('\n')) problems += "the stream does not end with a line feed\n";
    std::size_t number = 0;
    while (!stream.empty()) {
        ++number;
        // For a last line without a line feed this is npos: substr then takes the rest and
        // remove_prefix consumes it, which ends the loop.
        const std::size_t end = stream.find('\n');
        const std::string_view line = stream.substr(0, end);
        stream.remove_prefix(end == std::string_view::npos ? stream.size() : end + 1);
        try {
            // ordered_json keeps members as written, so begin() is the first one in the text;
            // plain json would sort the keys. An empty line throws and is reported too.
            const auto value = nlohmann::ordered_json::parse(line);
            if (!value.is_object() || value.empty() || value.begin().key() != "type") {
                problems += "line " + std::to_string(number) + ": not an object led by \"type\"\n";
            }
        } catch (const nlohmann::json::parse_error& error) {
            problems += "line " + std::to_string(number) + ": " + error.what() + "\n";
        }
    }
    return problems;
}

XmllintRun run_xmllint(std::string_view arguments, std::string_view document) {
    // One file per call and process: ctest runs several test programs side by side.
    static std::atomic<int> serial{0};
    const std::string path =
        "/tmp/tavu_xmllint_document." + std::to_string(getpid()) + "." + std::to_string(++serial) + ".xml";
    {
        // The enclosing block closes the file, which flushes it before xmllint opens the path.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << document;
    }
    const std::string command = "xmllint " + std::string(arguments) + " " + path + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        std::remove(path.c_str());
        return {false, "cannot run xmllint"};
    }
    std::string output;
    char chunk[256];
    // Reads to the end before pclose, so the child can write all its output.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
    const int status = pclose(pipe);
    std::remove(path.c_str());
    return {status == 0, std::move(output)};
}

std::string junit_document_problems(std::string_view document) {
    XmllintRun run = run_xmllint("--noout --schema " TAVU_JUNIT_SCHEMA, document);
    if (run.succeeded) return "";
    // A silent failure still needs words, since an empty result means valid.
    return run.output.empty() ? "xmllint failed" : std::move(run.output);
}

std::string report_stream_problems(ReportStream kind, std::string_view stream) {
    switch (kind) {
        case ReportStream::Text: return "";
        case ReportStream::JsonLines: return json_lines_problems(stream);
        case ReportStream::JunitDocument: return junit_document_problems(stream);
    }
    return "unknown report stream";
}

}  // namespace tavu::test::testing
