#include "output/console_sink.hpp"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "output/fd_write.hpp"
#include "output/held_report.hpp"
#include "output/runner_streams.hpp"

namespace tavu::test {
namespace {

// What a held sink keeps at most before it sends: half the kept stream's buffer (output_dispatch),
// so the stream never splits an event's bytes on its own.
constexpr std::size_t HOLD_LIMIT = 32 * 1024;
// What write() gathers at most before it hands the pieces on: an event of ordinary size in one
// piece, little memory, and a large piece never copied.
constexpr std::size_t WRITE_GATHER_LIMIT = 4 * 1024;

}  // namespace

void ConsoleSink::keep(IoStatus status) {
    if (status_ && !status) status_ = std::move(status);
}

void ConsoleSink::hold(std::size_t bytes) {
    // An error is kept in status_ and shown by the next flush.
    if (held_bytes_ + bytes > HOLD_LIMIT && held_bytes_ > 0) push_held();
    if (held_bytes_ == 0) detail::mark_report_held();
    held_bytes_ += bytes;
}

void ConsoleSink::sent() {
    if (!holding_) return;
    held_bytes_ = 0;
    detail::mark_report_sent();
}

void ConsoleSink::forward(std::string_view bytes) {
    if (!status_ || bytes.empty()) return;
    if (holding_) hold(bytes.size());
    keep(put(bytes));
}

void ConsoleSink::send_gathered() {
    forward(gathered_);
    gathered_.clear();
}

void ConsoleSink::write(std::string_view bytes) {
    if (!status_ || bytes.empty()) return;
    if (gathered_.size() + bytes.size() > WRITE_GATHER_LIMIT) {
        send_gathered();
        if (bytes.size() > WRITE_GATHER_LIMIT) {
            forward(bytes);
            return;
        }
    }
    gathered_.append(bytes.data(), bytes.size());
}

void ConsoleSink::write_whole(std::string_view bytes) {
    send_gathered();
    if (!status_) return;
    // Held with the rest while it fits: nothing but the report writes to a held destination.
    if (holding_ && bytes.size() <= HOLD_LIMIT) {
        forward(bytes);
        return;
    }
    keep(put_whole(bytes));
    sent();
}

void ConsoleSink::write_whole_pieces(const std::function<void(const PieceWriter&)>& produce) {
    send_gathered();
    if (!status_) return;
    keep(put_whole_pieces(produce));
    sent();
}

IoStatus ConsoleSink::put_whole_pieces(const std::function<void(const PieceWriter&)>& produce) {
    IoStatus status;
    produce([&](std::string_view bytes) {
        if (status && !bytes.empty()) status = put(bytes);
    });
    if (status) status = push();
    return status;
}

void ConsoleSink::set_foreground(int color) {
    if (!colors_ || color < 0 || color >= static_cast<int>(colors_->foreground.size())) return;
    write(colors_->foreground[static_cast<std::size_t>(color)]);
}

void ConsoleSink::reset() {
    if (colors_) write(colors_->reset);
}

IoStatus ConsoleSink::flush() {
    // Even a held sink hands its bytes on: a crash report flushes the destination, never this buffer.
    send_gathered();
    if (holding_) return status_;
    if (status_) keep(push());
    return status_;
}

IoStatus ConsoleSink::send_held() {
    send_gathered();
    if (holding_) push_held();
    return status_;
}

void ConsoleSink::push_held() {
    if (status_ && held_bytes_ > 0) keep(push());
    sent();
}

namespace {

// The size of the pieces a whole line is written in: few system calls, little memory.
constexpr std::size_t GATHER_LIMIT = 64 * 1024;

// Through C stdio, the buffer that uncaptured test output shares (real_stdout(): `stdout` may name
// the capture dispatch).
class StandardOutputSink final : public ConsoleSink {
public:
    StandardOutputSink(FILE* out, std::optional<TerminalColors> colors) : ConsoleSink(std::move(colors)), out_(out) {}

protected:
    IoStatus put(std::string_view bytes) override {
        if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) return failure();
        return {};
    }

    IoStatus push() override {
        if (std::fflush(out_) != 0) return failure();
        return {};
    }

    IoStatus put_whole(std::string_view bytes) override {
        // Bytes already buffered go first; then the piece goes out in single write calls while the
        // stream's lock keeps other printers out.
        flockfile(out_);
        IoStatus status = push();
        if (status) status = write_all_to_fd(::fileno(out_), bytes);
        funlockfile(out_);
        return status;
    }

    IoStatus put_whole_pieces(const std::function<void(const PieceWriter&)>& produce) override {
        flockfile(out_);
        IoStatus status = push();
        // Small pieces are gathered, so that a line of ordinary size still goes out in one write.
        std::string gathered;
        auto send = [&](std::string_view bytes) {
            if (status && !bytes.empty()) status = write_all_to_fd(::fileno(out_), bytes);
        };
        produce([&](std::string_view bytes) {
            if (gathered.size() + bytes.size() > GATHER_LIMIT) {
                send(gathered);
                gathered.clear();
            }
            if (bytes.size() > GATHER_LIMIT) {
                send(bytes);
            } else {
                gathered += bytes;
            }
        });
        send(gathered);
        funlockfile(out_);
        return status;
    }

private:
    Err<IoError> failure() {
        const int code = errno;
        std::clearerr(out_);
        return io_failure(code != 0 ? IoError::from_errno(code) : IoError::write_zero());
    }

    FILE* out_;
};

}  // namespace

std::unique_ptr<ConsoleSink> standard_output_sink(std::optional<TerminalColors> colors) {
    return std::make_unique<StandardOutputSink>(real_stdout(), std::move(colors));
}

std::unique_ptr<ConsoleSink> report_output_sink(std::optional<TerminalColors> colors) {
    auto sink = std::make_unique<StandardOutputSink>(report_stdout(), std::move(colors));
    sink->hold_flushes();
    return sink;
}

IoStatus MemorySink::put(std::string_view bytes) {
    unflushed_ = true;
    if (fail_after_ && bytes_.size() + bytes.size() > *fail_after_) {
        bytes_.append(bytes.substr(0, *fail_after_ - std::min(*fail_after_, bytes_.size())));
        return io_failure(IoError::from_errno(EPIPE));
    }
    bytes_.append(bytes);
    return {};
}

IoStatus MemorySink::put_whole(std::string_view bytes) {
    IoStatus status = put(bytes);
    unflushed_ = false;
    return status;
}

IoStatus MemorySink::push() {
    unflushed_ = false;
    return {};
}

}  // namespace tavu::test
