/*
 * Builds the lines of the log file, for finished tests and for listed entries. A finished test's
 * line starts with the text that log_outcome_text() chooses by the outcome's type, followed by the
 * test's name. Both line builders append the newline themselves, because LogFile::write() passes
 * its bytes on unchanged.
 */
#include "console/log_line.hpp"

#include <string>

#include "base/overloaded.hpp"
#include "console/log_file.hpp"
#include "report/bench_summary.hpp"

namespace tavu::test {

std::string log_outcome_text(const TestDescriptor& descriptor, const TestOutcome& outcome) {
    // Each handler spells out std::string because std::visit needs the same return type from all
    // of them, and some return plain literals.
    return std::visit(
        Overloaded{
            [](const outcome::Passed&) -> std::string { return "ok"; },
            [](const outcome::Failed&) -> std::string { return "failed"; },
            [](const outcome::FailedWithMessage& failure) -> std::string { return "failed: " + failure.message; },
            [&](const outcome::Ignored&) -> std::string {
                return descriptor.ignore_message ? "ignored: " + *descriptor.ignore_message : std::string("ignored");
            },
            [](const outcome::Measured& measured) -> std::string { return format_bench_summary(measured.summary); },
            [](const outcome::TimeLimitExceeded&) -> std::string { return "failed (time limit exceeded)"; },
        },
        outcome);
}

namespace {

// A test `a::b` that failed with the message `x` gives `failed: x a::b`.
std::string outcome_and_name(const TestCompletion& completion) {
    return log_outcome_text(completion.descriptor, completion.outcome) + " " + completion.descriptor.name;
}

std::string time_suffix(const ExecTime& time) { return " <" + to_string(time) + ">"; }

}  // namespace

std::string log_line(const TestCompletion& completion) {
    std::string line = outcome_and_name(completion);
    // A test without a recorded time gets no suffix, so its line ends right after the name.
    if (completion.exec_time) {
        line += time_suffix(*completion.exec_time);
    }
    line += '\n';
    return line;
}

std::string listing_log_line(std::string_view kind, const TestDescriptor& descriptor) {
    std::string line(kind);
    line += ' ';
    line += descriptor.name;
    line += '\n';
    return line;
}

}  // namespace tavu::test
