/*
 * Turns a worker's events into length-prefixed frames and parses such frames back out of a byte
 * stream. On the sending side the put_ helpers build a payload, FrameWriter::put copies the frame
 * into a fixed buffer, and flush() hands the buffer to the pipe. The loop's thread and a handler
 * that sees the process end share that buffer through two atomics, one counting whole frames and
 * one claiming the right to write. On the receiving side FrameReader collects bytes and cuts
 * frames, and decode_completion reads fields through PayloadReader. The put_ and read_ functions
 * mirror each other, so a field must change in both, in the same order.
 */
#include "supervision/worker_channel.hpp"

#include <bit>
#include <cstring>

#include "base/overloaded.hpp"
#include "output/fd_write.hpp"

namespace tavu::test {
namespace {

// A frame's length (of its kind and payload) and its kind. Numbers go in the machine's own order:
// both ends are the same program on the same machine.
constexpr std::size_t HEADER_SIZE = sizeof(std::uint32_t) + 1;

// The width on the wire is that of Number, so callers with a size or a literal name the type
// explicitly. Without that, put_number(out, 0) would write an int where the reader takes one byte.
template <class Number>
void put_number(std::string& out, Number value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

// The size goes ahead of the bytes, so the text may contain any byte, zero included; an empty text
// is just eight zero bytes.
void put_text(std::string& out, std::string_view text) {
    put_number<std::uint64_t>(out, text.size());
    out.append(text);
}

void put_duration(std::string& out, Duration duration) {
    put_number<std::uint64_t>(out, duration.secs);
    put_number<std::uint32_t>(out, duration.nanos);
}

// The outcome's kind as one byte, then what it carries.
void put_outcome(std::string& out, const TestOutcome& outcome) {
    std::visit(Overloaded{
                   [&](const outcome::Passed&) { put_number<std::uint8_t>(out, 0); },
                   [&](const outcome::Failed&) { put_number<std::uint8_t>(out, 1); },
                   [&](const outcome::FailedWithMessage& failed) {
                       put_number<std::uint8_t>(out, 2);
                       put_text(out, failed.message);
                   },
                   [&](const outcome::Ignored&) { put_number<std::uint8_t>(out, 3); },
                   [&](const outcome::Measured& measured) {
                       put_number<std::uint8_t>(out, 4);
                       const BenchSummary& summary = measured.summary;
                       for (const double figure : {summary.sum, summary.median, summary.min, summary.max}) {
                           // The bits are sent rather than a decimal text, so each figure arrives
                           // exactly, NaN and infinity included.
                           put_number<std::uint64_t>(out, std::bit_cast<std::uint64_t>(figure));
                       }
                       put_number<std::uint64_t>(out, summary.throughput_mb_s);
                   },
                   [&](const outcome::TimeLimitExceeded&) { put_number<std::uint8_t>(out, 5); },
               },
               outcome);
}

std::uint8_t ended_by_code(EndedBy ended_by) {
    switch (ended_by) {
        case EndedBy::Body: return 0;
        case EndedBy::TimeLimit: return 1;
        case EndedBy::Crash: return 2;
        case EndedBy::RunEnd: return 3;
    }
    // Reached only for a value that is none of the enumerators; it is then told as Body.
    return 0;
}

std::optional<Duration> read_duration(PayloadReader& in) {
    const auto secs = in.u64();
    const auto nanos = in.u32();
    // The nanoseconds must be less than a whole second: 999'999'999 is accepted, 1'000'000'000
    // refuses the duration.
    if (!secs || !nanos || *nanos >= 1'000'000'000) return std::nullopt;
    return Duration{*secs, *nanos};
}

std::optional<std::string> read_text(PayloadReader& in) {
    const auto size = in.u64();
    if (!size) return std::nullopt;
    // The announced size is checked against what is left of the payload before anything is
    // allocated, so a wild size gives nothing instead of a huge string.
    const auto text = in.bytes(*size);
    if (!text) return std::nullopt;
    // Copied, because the view points into the reader's buffer, which the next feed() may move.
    return std::string(*text);
}

std::optional<TestOutcome> read_outcome(PayloadReader& in) {
    const auto kind = in.u8();
    if (!kind) return std::nullopt;
    switch (*kind) {
        case 0: return outcome::Passed{};
        case 1: return outcome::Failed{};
        case 2: {
            auto message = read_text(in);
            if (!message) return std::nullopt;
            return outcome::FailedWithMessage{std::move(*message)};
        }
        case 3: return outcome::Ignored{};
        case 4: {
            double figures[4];
            for (double& figure : figures) {
                const auto bits = in.u64();
                if (!bits) return std::nullopt;
                figure = std::bit_cast<double>(*bits);
            }
            const auto throughput = in.u64();
            if (!throughput) return std::nullopt;
            return outcome::Measured{BenchSummary{figures[0], figures[1], figures[2], figures[3], *throughput}};
        }
        case 5: return outcome::TimeLimitExceeded{};
    }
    // A kind byte that put_outcome does not write, 6 for example, makes the whole completion
    // unreadable.
    return std::nullopt;
}

std::optional<EndedBy> read_ended_by(PayloadReader& in) {
    const auto code = in.u8();
    if (!code) return std::nullopt;
    switch (*code) {
        case 0: return EndedBy::Body;
        case 1: return EndedBy::TimeLimit;
        case 2: return EndedBy::Crash;
        case 3: return EndedBy::RunEnd;
    }
    return std::nullopt;
}

}  // namespace

// The buffer is allocated once and does not grow, so a signal handler that reads it cannot meet a
// reallocation.
FrameWriter::FrameWriter(int fd) : fd_(fd), held_(new char[CAPACITY]) {}

IoStatus FrameWriter::put(FrameKind kind, std::initializer_list<std::string_view> parts) {
    std::size_t payload = 0;
    for (const std::string_view part : parts) payload += part.size();
    const std::size_t size = HEADER_SIZE + payload;
    // The length counts the kind byte but not itself. A Started frame has 8 bytes of payload, so
    // its length says 9 and the frame takes 13 bytes.
    const auto length = static_cast<std::uint32_t>(1 + payload);
    char header[HEADER_SIZE];
    std::memcpy(header, &length, sizeof length);
    header[HEADER_SIZE - 1] = static_cast<char>(kind);
    // A full Output frame takes 5 + 8 + 65536 = 65549 bytes. With three held (196647), a fourth
    // would come to 262196, over the CAPACITY of 262144, so flush() is called first.
    if (committed_.load(std::memory_order_relaxed) + size > CAPACITY) {
        if (auto written = flush(); !written) return written;
    }
    // Too large to be held even alone. The flush above has come first, so the frames keep their
    // order on the pipe.
    if (size > CAPACITY) {
        if (writing_.exchange(true, std::memory_order_acquire)) return {};  // the process is ending
        IoStatus written = write_all_to_fd(fd_, std::string_view(header, sizeof header));
        for (const std::string_view part : parts) {
            // After an error the remaining parts are skipped, and that first error is what the
            // caller gets.
            if (written) written = write_all_to_fd(fd_, part);
        }
        writing_.store(false, std::memory_order_release);
        return written;
    }
    const std::size_t start = committed_.load(std::memory_order_relaxed);
    char* at = held_.get() + start;
    std::memcpy(at, header, sizeof header);
    at += sizeof header;
    for (const std::string_view part : parts) {
        std::memcpy(at, part.data(), part.size());
        at += part.size();
    }
    // The frame's bytes are there before a handler can see them counted.
    committed_.store(start + size, std::memory_order_release);
    return {};
}

void FrameWriter::started(std::uint64_t test_index) {
    // The index is viewed in place on the stack, which is enough because put() copies or writes
    // its parts before it returns.
    char index[sizeof test_index];
    std::memcpy(index, &test_index, sizeof index);
    (void)put(FrameKind::Started, {std::string_view(index, sizeof index)});
}

void FrameWriter::warned(std::uint64_t test_index) {
    char index[sizeof test_index];
    std::memcpy(index, &test_index, sizeof index);
    (void)put(FrameKind::Warned, {std::string_view(index, sizeof index)});
}

IoStatus FrameWriter::finished(const TestCompletion& completion) {
    char index[sizeof completion.test_index];
    std::memcpy(index, &completion.test_index, sizeof index);
    IoStatus written;
    completion.captured_output.for_each_piece([&](std::string_view piece) {
        // A piece of 150000 bytes goes out as frames of 65536, 65536 and 18928 bytes of output,
        // each carrying the test's index. An empty piece makes no frame, and the first error ends
        // the loop.
        for (std::size_t at = 0; at < piece.size() && written; at += OUTPUT_PIECE) {
            written = put(FrameKind::Output, {std::string_view(index, sizeof index), piece.substr(at, OUTPUT_PIECE)});
        }
    });
    if (!written) return written;
    std::string& out = scratch_;
    // clear() keeps the string's memory in practice, so a run of many tests does not allocate for
    // each completion.
    out.clear();
    // From here on the order of fields is the one decode_completion reads. A flag byte precedes
    // each optional field, since nothing else would tell the reader that it is absent.
    put_number(out, completion.test_index);
    put_outcome(out, completion.outcome);
    put_number<std::uint8_t>(out, completion.exec_time ? 1 : 0);
    if (completion.exec_time) put_duration(out, completion.exec_time->duration);
    put_duration(out, completion.details.elapsed);
    put_number<std::uint8_t>(out, completion.details.panic_message ? 1 : 0);
    if (completion.details.panic_message) put_text(out, *completion.details.panic_message);
    put_number(out, ended_by_code(completion.details.ended_by));
    return put(FrameKind::Finished, {out});
}

// The frame is only put with the others; the supervisor can answer it once a flush has sent it.
void FrameWriter::barrier() { (void)put(FrameKind::Barrier, {}); }

void FrameWriter::done() { (void)put(FrameKind::Done, {}); }

IoStatus FrameWriter::flush() {
    if (writing_.exchange(true, std::memory_order_acquire)) return {};  // the process is ending
    const std::size_t held = committed_.load(std::memory_order_relaxed);
    IoStatus written = held == 0 ? IoStatus{} : write_all_to_fd(fd_, std::string_view(held_.get(), held));
    // Emptied whether or not the write succeeded, and before writing_ is given back: a handler
    // that takes the claim afterwards finds nothing to send twice.
    committed_.store(0, std::memory_order_relaxed);
    writing_.store(false, std::memory_order_release);
    return written;
}

void FrameWriter::flush_for_good() noexcept {
    // The claim is not given back, so a later flush() on the loop's thread returns without
    // writing.
    if (writing_.exchange(true, std::memory_order_acquire)) return;
    // Pairs with the release store in put(): the bytes counted here are the bytes of finished
    // copies.
    const std::size_t held = committed_.load(std::memory_order_acquire);
    if (held > 0) detail::write_to_fd(fd_, std::string_view(held_.get(), held));
}

// Works from the stack and the caller's views without allocating, and shares nothing with a
// FrameWriter, so a handler can call it whatever the run loop was doing.
void write_frame_now(int fd, FrameKind kind, std::string_view first, std::string_view second,
                     std::string_view third) noexcept {
    const auto length = static_cast<std::uint32_t>(1 + first.size() + second.size() + third.size());
    char header[HEADER_SIZE];
    std::memcpy(header, &length, sizeof length);
    header[HEADER_SIZE - 1] = static_cast<char>(kind);
    detail::write_to_fd(fd, std::string_view(header, sizeof header));
    for (const std::string_view part : {first, second, third}) {
        if (!part.empty()) detail::write_to_fd(fd, part);
    }
}

void FrameReader::feed(std::string_view bytes) {
    // What was read is dropped once it is most of the buffer: bytes move once, not once a frame.
    if (consumed_ > 0 && consumed_ * 2 >= buffer_.size()) {
        // With 100 bytes buffered, 60 consumed ones are erased but 40 are left for a later call.
        // Erasing and appending both invalidate the payloads of frames given out before.
        buffer_.erase(0, consumed_);
        consumed_ = 0;
    }
    buffer_.append(bytes);
}

std::optional<Frame> FrameReader::next() {
    // Nothing is the answer both while bytes are lacking and after an error; broken() tells the
    // two apart.
    if (broken_ || buffer_.size() - consumed_ < HEADER_SIZE) return std::nullopt;
    std::uint32_t length = 0;
    std::memcpy(&length, buffer_.data() + consumed_, sizeof length);
    const auto kind = static_cast<std::uint8_t>(buffer_[consumed_ + sizeof length]);
    // Zero is tested first because length - 1 would wrap around. The bounds 1 and 8 are the first
    // and last FrameKind, so a new kind has to move them.
    if (length == 0 || length - 1 > MOST_PAYLOAD || kind < 1 || kind > 8) {
        broken_ = true;
        return std::nullopt;
    }
    // Nothing is consumed for a partial frame: with 12 of a Started frame's 13 bytes here, the
    // next call starts at the same header.
    if (buffer_.size() - consumed_ < sizeof length + length) return std::nullopt;
    const std::string_view payload(buffer_.data() + consumed_ + HEADER_SIZE, length - 1);
    consumed_ += sizeof length + length;
    return Frame{static_cast<FrameKind>(kind), payload};
}

std::optional<std::string_view> PayloadReader::bytes(std::size_t count) {
    // Compared before substr(), which would quietly shorten the view. A refused read leaves the
    // rest of the payload as it was.
    if (count > rest_.size()) return std::nullopt;
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return taken;
}

std::optional<TestCompletion> decode_completion(std::string_view payload, const TestDescriptor& descriptor) {
    PayloadReader in(payload);
    TestCompletion completion;
    // The descriptor does not travel in the frame, so the caller finds it, and the output comes in
    // the Output frames before this one.
    completion.descriptor = descriptor;
    const auto index = in.u64();
    auto outcome = read_outcome(in);
    const auto has_exec_time = in.u8();
    if (!index || !outcome || !has_exec_time) return std::nullopt;
    completion.test_index = *index;
    completion.outcome = std::move(*outcome);
    if (*has_exec_time != 0) {
        const auto exec_time = read_duration(in);
        if (!exec_time) return std::nullopt;
        completion.exec_time = ExecTime{*exec_time};
    }
    const auto elapsed = read_duration(in);
    const auto has_message = in.u8();
    if (!elapsed || !has_message) return std::nullopt;
    completion.details.elapsed = *elapsed;
    if (*has_message != 0) {
        auto message = read_text(in);
        if (!message) return std::nullopt;
        completion.details.panic_message = std::move(*message);
    }
    const auto ended_by = read_ended_by(in);
    // Bytes left over mean that the two sides disagree about the fields, so they refuse the
    // completion just as missing bytes do.
    if (!ended_by || !in.rest().empty()) return std::nullopt;
    completion.details.ended_by = *ended_by;
    return completion;
}

}  // namespace tavu::test
