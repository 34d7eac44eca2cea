// The one object console output is written through: the process's standard output, or memory in
// tests; with a terminal entry's colour sequences or without.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "records/io_error.hpp"

namespace tavu::test {

// The colour sequences of one terminal entry.
struct TerminalColors {
    // The bytes that set foreground colour 0 to 15; empty where the entry cannot show that colour.
    std::array<std::string, 16> foreground;
    // The bytes that reset attributes; empty when the entry has no way to.
    std::string reset;
};

// Remembers the first failed write or flush: from then on writes do nothing and flush() and
// status() give that error, so a writer writes every piece of an event and checks once.
// A destination (standard output, memory, a file) implements the three primitives below. Small
// pieces are gathered until the next flush, whole piece or large piece, so that an event reaches
// the destination in one call: a failure of the destination shows from then on.
class ConsoleSink {
public:
    explicit ConsoleSink(std::optional<TerminalColors> colors = std::nullopt) : colors_(std::move(colors)) {}
    virtual ~ConsoleSink() = default;
    ConsoleSink(const ConsoleSink&) = delete;
    ConsoleSink& operator=(const ConsoleSink&) = delete;

    void write(std::string_view bytes);
    // Writes `bytes` in one piece that no other printer to the destination can split, after what
    // was buffered before; nothing stays buffered.
    void write_whole(std::string_view bytes);
    // Hands the sink's writer to `produce` and writes what it is given in one piece, as
    // write_whole does, without gathering the bytes first.
    using PieceWriter = std::function<void(std::string_view)>;
    void write_whole_pieces(const std::function<void(const PieceWriter&)>& produce);
    // Sets the foreground colour (0 to 15) as the terminal entry allows; nothing without colours.
    void set_foreground(int color);
    // Resets attributes; nothing without colours.
    void reset();
    // Sends buffered bytes on (unless flushes are held); gives the first error of this sink.
    IoStatus flush();
    // From now on flush() keeps the bytes until send_held(), for a destination that only the report
    // writes to: its run sends them before a test can print after them, and in a parallel run within
    // a bounded time.
    void hold_flushes() { holding_ = true; }
    // Sends what flush() kept; gives the first error of this sink.
    IoStatus send_held();
    const IoStatus& status() const { return status_; }

protected:
    // Whether write() gathered bytes that the destination has not been given yet.
    bool gathering() const { return !gathered_.empty(); }
    // Called until the first failure only; `put` gets no empty text.
    virtual IoStatus put(std::string_view bytes) = 0;        // may buffer
    virtual IoStatus put_whole(std::string_view bytes) = 0;  // as write_whole
    virtual IoStatus push() = 0;                             // sends the buffer on
    // As write_whole_pieces; by default every piece through put, then push.
    virtual IoStatus put_whole_pieces(const std::function<void(const PieceWriter&)>& produce);

private:
    void keep(IoStatus status);
    // Hands `bytes` to the destination (counting them when held).
    void forward(std::string_view bytes);
    void send_gathered();
    // Counts bytes going into a held buffer; sends what it holds first when they would not fit.
    void hold(std::size_t bytes);
    // Sends on what the destination holds for a held sink.
    void push_held();
    void sent();

    IoStatus status_;
    std::optional<TerminalColors> colors_;
    bool holding_ = false;
    std::size_t held_bytes_ = 0;
    std::string gathered_;
};

// The process's standard output: the real stream, never a test's capture, so that test output
// printed without capture shares its buffer and stays in order with the report.
std::unique_ptr<ConsoleSink> standard_output_sink(std::optional<TerminalColors> colors = std::nullopt);
// Standard output as the runner kept it for itself (report_stdout() of output_dispatch.hpp): what
// tests do to descriptor 1 does not reach it. For runs whose test output is captured. It holds its
// flushes: its run calls send_held() as the run loop asks and at the end.
std::unique_ptr<ConsoleSink> report_output_sink(std::optional<TerminalColors> colors = std::nullopt);

// Appends to a string the caller keeps (a writer owns its sink, the bytes outlive it); fails with a
// broken pipe once the string holds `fail_after` bytes.
class MemorySink final : public ConsoleSink {
public:
    explicit MemorySink(std::string& bytes, std::optional<std::size_t> fail_after = std::nullopt,
                        std::optional<TerminalColors> colors = std::nullopt)
        : ConsoleSink(std::move(colors)), bytes_(bytes), fail_after_(fail_after) {}
    // Whether bytes were written since the last flush.
    bool unflushed() const { return unflushed_ || gathering(); }

protected:
    IoStatus put(std::string_view bytes) override;
    IoStatus put_whole(std::string_view bytes) override;
    IoStatus push() override;

private:
    std::string& bytes_;
    std::optional<std::size_t> fail_after_;
    bool unflushed_ = false;
};

}  // namespace tavu::test
