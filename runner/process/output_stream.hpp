// Where report bytes go: the process's standard output, or memory in tests.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tavu/records/io_error.hpp"

namespace tavu::test {

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual IoStatus write(std::string_view bytes) = 0;
    virtual IoStatus flush() = 0;
    // Writes `bytes` as one piece that no other writer of this stream can split.
    virtual IoStatus write_whole(std::string_view bytes) = 0;
    // Whether the stream is a terminal (standard output on a tty).
    virtual bool is_terminal() const = 0;
};

// The process's standard output (the real one, not a test's capture).
OutputStream& standard_output();

// Collects everything in memory; can be told to fail once `fail_after` bytes were accepted.
class MemoryOutput final : public OutputStream {
public:
    explicit MemoryOutput(std::optional<std::size_t> fail_after = std::nullopt, bool terminal = false)
        : fail_after_(fail_after), terminal_(terminal) {}
    IoStatus write(std::string_view bytes) override;
    IoStatus flush() override { return {}; }
    IoStatus write_whole(std::string_view bytes) override { return write(bytes); }
    bool is_terminal() const override { return terminal_; }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::optional<std::size_t> fail_after_;
    bool terminal_;
};

}  // namespace tavu::test
