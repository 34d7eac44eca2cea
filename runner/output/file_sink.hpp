// A report file that appears under its name only once it is complete.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "output/console_sink.hpp"
#include "records/io_error.hpp"

namespace tavu::test {

// Writes to a temporary file beside the target (same directory, so the final rename is atomic): a
// reader of the target sees the previous file or the complete new one, never half of it. Errors
// name the target. Dropped without commit(), it removes the temporary file.
class FileSink final : public ConsoleSink {
public:
    static Result<std::unique_ptr<FileSink>, IoError> create(std::string path);
    ~FileSink() override;

    // Writes what is buffered, closes the file and renames it to the target; gives the sink's first
    // error instead when there was one (the target is then left as it was).
    IoStatus commit();

protected:
    IoStatus put(std::string_view bytes) override;
    IoStatus put_whole(std::string_view bytes) override;
    IoStatus push() override;

private:
    FileSink(std::string path, std::string temporary, int descriptor)
        : path_(std::move(path)), temporary_(std::move(temporary)), descriptor_(descriptor) {}
    IoError failure(const IoError& error) const;
    void close_descriptor();

    std::string path_;
    std::string temporary_;
    int descriptor_;
    std::string buffer_;
    bool committed_ = false;
};

// Creates the file at `path` when it is missing and sets its times to now, as `touch` does.
IoStatus touch_file(const std::string& path);

}  // namespace tavu::test
