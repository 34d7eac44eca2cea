// The channel between a supervised run's worker process and its supervisor: frames on pipes, each its
// length, its kind and a payload. A frame is read only once it arrived whole, so a worker that dies in
// the middle of a write leaves a cut frame that the supervisor drops, never a wrong one. The worker
// writes on two pipes: its run loop on the main one, and, in the handlers that see the process end,
// on the end one, so that a crash never writes into the middle of a frame of the loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "records/io_error.hpp"
#include "records/test_completion.hpp"

namespace tavu::test {

enum class FrameKind : std::uint8_t {
    // The main channel, from the worker's run loop.
    Started = 1,   // u64 test index: its TestStart
    Warned = 2,    // u64 test index: its long-running warning
    Output = 3,    // u64 test index, then bytes of its captured output (a finished test's, before it)
    Finished = 4,  // the completion, without descriptor and output
    Barrier = 5,   // the report must be sent before a test starts: the supervisor answers on the way back
    Done = 6,      // the worker ran what it was given (or was told to stop)
    // The end channel, from the handlers that see the process end (async-signal-safe).
    Ended = 7,       // u8 how (ProcessEnd), i32 value, then the name of the test whose thread ended it
    TestOutput = 8,  // u32 name length, the test's name, then bytes of its output so far
};

// The answers on the way back, one byte to a Barrier.
inline constexpr char GO_ON = 'g';
inline constexpr char STOP_STARTING = 's';

// The largest payload a frame may have: output goes in pieces of at most OUTPUT_PIECE bytes, and a
// completion's texts are a test's messages. A larger length is a stream that is not ours.
inline constexpr std::size_t MOST_PAYLOAD = 256u << 20;
inline constexpr std::size_t OUTPUT_PIECE = 64u << 10;

// Frames written by the worker's run loop, held until flush(): one write for a stretch of events. A
// process that is ending sends what is held from a signal handler (flush_for_good), so that the
// results its tests had are not run again.
class FrameWriter {
public:
    explicit FrameWriter(int fd);
    void started(std::uint64_t test_index);
    void warned(std::uint64_t test_index);
    // The output frames and the completion; gives the first error of writing what could not be held.
    IoStatus finished(const TestCompletion& completion);
    void barrier();
    void done();
    IoStatus flush();
    // Async-signal-safe, for a process that is ending: writes the whole frames held, unless a flush
    // is under way on another thread; nothing is written after it.
    void flush_for_good() noexcept;

private:
    // Held frames fit here; a larger one (a long message) is written at once. Output comes in
    // pieces of at most OUTPUT_PIECE, so a quarter of this, and a run of fast tests sends a stretch of
    // results at once.
    static constexpr std::size_t CAPACITY = OUTPUT_PIECE * 4;

    // Holds one frame of `kind` whose payload is `parts` one after the other.
    IoStatus put(FrameKind kind, std::initializer_list<std::string_view> parts);

    int fd_;
    std::unique_ptr<char[]> held_;
    // Bytes of whole frames held; only the loop's thread moves it, a signal handler reads it.
    std::atomic<std::size_t> committed_{0};
    // Taken by whoever writes held frames out: a flush, or for good a process that is ending.
    std::atomic<bool> writing_{false};
    std::string scratch_;  // a completion's payload as it is made
};

// Async-signal-safe: one frame written at once, its payload in up to three parts.
void write_frame_now(int fd, FrameKind kind, std::string_view first, std::string_view second = {},
                     std::string_view third = {}) noexcept;

struct Frame {
    FrameKind kind;
    std::string_view payload;  // valid until the reader is fed again
};

// Frames out of a byte stream as it arrives.
class FrameReader {
public:
    void feed(std::string_view bytes);
    // The next whole frame; nothing until more bytes came. A frame of a kind or size that cannot be
    // is an error, and so is everything after it.
    std::optional<Frame> next();
    bool broken() const { return broken_; }

private:
    std::string buffer_;
    std::size_t consumed_ = 0;
    bool broken_ = false;
};

// Reading a payload: fixed-size numbers and texts, each refused when the payload is short.
class PayloadReader {
public:
    explicit PayloadReader(std::string_view payload) : rest_(payload) {}
    std::optional<std::uint64_t> u64() { return number<std::uint64_t>(); }
    std::optional<std::uint32_t> u32() { return number<std::uint32_t>(); }
    std::optional<std::uint8_t> u8() { return number<std::uint8_t>(); }
    std::optional<std::string_view> bytes(std::size_t count);
    std::string_view rest() { return std::exchange(rest_, {}); }

private:
    template <class Number>
    std::optional<Number> number() {
        const auto raw = bytes(sizeof(Number));
        if (!raw) return std::nullopt;
        Number value{};
        std::memcpy(&value, raw->data(), sizeof value);
        return value;
    }

    std::string_view rest_;
};

// The completion in a Finished frame, for the test of `descriptor`; nothing when it does not parse.
std::optional<TestCompletion> decode_completion(std::string_view payload, const TestDescriptor& descriptor);

}  // namespace tavu::test
