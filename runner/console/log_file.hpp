// The optional log file: one line per finished test or listed entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "records/io_error.hpp"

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

}  // namespace tavu::test
