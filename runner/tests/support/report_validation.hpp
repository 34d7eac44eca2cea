// Checks a machine-read report the way its readers take it: every JSON line through a real JSON
// parser, every JUnit document through xmllint against a CI server's JUnit schema.
#pragma once

#include <string>
#include <string_view>

namespace tavu::test::testing {

// What xmllint printed (standard output and error together) for `document`, given `arguments`
// before the document's file name, and whether it exited with 0.
struct XmllintRun {
    bool succeeded;
    std::string output;
};
XmllintRun run_xmllint(std::string_view arguments, std::string_view document);

// What standard output holds, for the readers that check it.
enum class ReportStream { Text, JsonLines, JunitDocument };

// Empty when every line is a JSON object whose first member is "type" and the stream ends with a
// line feed; else what is wrong, line by line.
std::string json_lines_problems(std::string_view stream);

// Empty when `document` is well-formed and valid against the JUnit schema; else xmllint's words.
std::string junit_document_problems(std::string_view document);

// The check that fits `kind` (none for text).
std::string report_stream_problems(ReportStream kind, std::string_view stream);

}  // namespace tavu::test::testing
