// The optional log file: one line per finished test or listed entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runner/io_error.hpp"
#include "runner/result.hpp"
#include "runner/test_records.hpp"

namespace tavu::test {

class LogFile {
public:
    // Creates the file, or truncates it when present; permission bits 0666 before the umask.
    static Result<LogFile, IoError> create(const std::string& path);

    LogFile(LogFile&& other) noexcept;
    LogFile& operator=(LogFile&& other) noexcept;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile();

    // Writes all of `bytes` or gives the first error.
    IoStatus write(std::string_view bytes);

private:
    explicit LogFile(int descriptor) : descriptor_(descriptor) {}
    void close_descriptor();

    int descriptor_ = -1;
};

// Opens the log file that `path` names, if it names one: on success `log` holds it (or stays empty).
IoStatus open_log_file(const std::optional<std::string>& path, std::optional<LogFile>& log);

// The outcome text of a finished test's log line ("ok", "failed: {}", "ignored", ...).
std::string log_outcome_text(const TestDescriptor& descriptor, const TestOutcome& outcome);

// "{outcome text} {name}", then " <{time}>" when timed, then a line feed.
std::string log_line(const TestCompletion& completion);

// Writes the log line of a completion in up to three writes: text and name, the time, the line feed.
IoStatus write_log_line(LogFile& file, const TestCompletion& completion);

// "{kind} {name}\n" for a listed entry; `kind` is "test" or "benchmark".
std::string listing_log_line(std::string_view kind, const TestDescriptor& descriptor);

}  // namespace tavu::test
