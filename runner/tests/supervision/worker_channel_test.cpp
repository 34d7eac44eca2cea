/*
 * Checks the bytes that pass between a worker and the process that started it. Frames go from a
 * FrameWriter into a memory file, are drained as one string and fed to a FrameReader, whose frames
 * are compared with what was sent. Further tests cut the stream at each byte, feed it foreign
 * text, and write after the final flush. The last one takes worker plans and channel descriptions
 * to their encoded form and back, and checks that damaged ones are refused.
 */
#include "supervision/worker_channel.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "supervision/worker.hpp"

namespace tavu::test {
namespace {

// What a writer sends, kept in a file of memory and read back whole (a pipe would hold only 64 KiB).
class SentBytes {
public:
    SentBytes() : fd_(::memfd_create("sent", MFD_CLOEXEC)) { EXPECT_GE(fd_, 0); }
    ~SentBytes() { ::close(fd_); }
    int fd() const { return fd_; }
    // Writing and reading share one file offset, which stands at the end after a write, so it is
    // moved back to the start before the bytes are read.
    std::string drain() const {
        std::string bytes;
        char buffer[1 << 16];
        ssize_t n = 0;
        ::lseek(fd_, 0, SEEK_SET);
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        return bytes;
    }

private:
    int fd_;
};

TestDescriptor named(std::string name) {
    TestDescriptor descriptor;
    descriptor.name = std::move(name);
    return descriptor;
}

TEST(WorkerChannel, ACompletionCrossesWholeWithItsOutputInPieces) {
    // Two full pieces and 5 bytes more: as no frame may carry more than OUTPUT_PIECE, this needs
    // at least three output frames.
    const std::string long_output(OUTPUT_PIECE * 2 + 5, 'x');
    struct Case {
        const char* label;
        TestCompletion completion;
    };
    // Together the cases vary the outcome, the way the test ended, and whether an execution time,
    // a panic text and output are present, so each optional part crosses both filled and empty.
    const Case cases[] = {
        {"passed", TestCompletion{7, named("a"), outcome::Passed{}, std::nullopt, CapturedOutput("hello\n"),
                                  ResultDetails{Duration{0, 1500}, std::nullopt, EndedBy::Body}}},
        {"failed with panic text",
         TestCompletion{1, named("a"), outcome::Failed{}, ExecTime{Duration{2, 5}}, CapturedOutput(long_output),
                        ResultDetails{Duration{2, 5}, std::string("boom\nsecond line"), EndedBy::Body}}},
        {"failed with message", TestCompletion{2,
                                               named("a"),
                                               outcome::FailedWithMessage{"did not panic"},
                                               std::nullopt,
                                               {},
                                               ResultDetails{Duration{}, std::nullopt, EndedBy::Crash}}},
        {"ignored", TestCompletion{3, named("a"), outcome::Ignored{}, std::nullopt, {}, {}}},
        {"measured", TestCompletion{4,
                                    named("a"),
                                    outcome::Measured{BenchSummary{10.5, 1.25, 0.5, 3.0, 77}},
                                    std::nullopt,
                                    {},
                                    ResultDetails{Duration{}, std::nullopt, EndedBy::TimeLimit}}},
        {"time limit exceeded", TestCompletion{5,
                                               named("a"),
                                               outcome::TimeLimitExceeded{},
                                               ExecTime{Duration{9, 0}},
                                               {},
                                               ResultDetails{Duration{9, 0}, std::nullopt, EndedBy::RunEnd}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SentBytes pipe;
        FrameWriter writer(pipe.fd());
        ASSERT_TRUE(writer.finished(c.completion));
        // Frames may still be held in the writer until the flush, so draining before it could miss
        // some.
        ASSERT_TRUE(writer.flush());
        FrameReader reader;
        reader.feed(pipe.drain());
        CapturedOutput output;
        std::optional<TestCompletion> received;
        // Output frames are gathered in order of arrival, and the finished frame gives the rest of
        // the completion. Any other kind of frame fails the test.
        while (const std::optional<Frame> frame = reader.next()) {
            if (frame->kind == FrameKind::Output) {
                PayloadReader in(frame->payload);
                // An output frame's payload starts with the test's index as a 64-bit number; what
                // is left after it is the raw output.
                EXPECT_EQ(in.u64(), c.completion.test_index);
                const std::string_view bytes = in.rest();
                EXPECT_LE(bytes.size(), OUTPUT_PIECE);
                output.append(bytes);
            } else {
                ASSERT_EQ(frame->kind, FrameKind::Finished);
                // The receiving side supplies the descriptor itself, here the very one that was
                // sent.
                received = decode_completion(frame->payload, c.completion.descriptor);
            }
        }
        EXPECT_FALSE(reader.broken());
        ASSERT_TRUE(received);
        // The output came in frames of its own, so it is joined to the decoded completion before
        // the comparison.
        received->captured_output = output;
        EXPECT_EQ(received->test_index, c.completion.test_index);
        EXPECT_EQ(received->descriptor, c.completion.descriptor);
        EXPECT_EQ(received->outcome, c.completion.outcome);
        EXPECT_EQ(received->exec_time, c.completion.exec_time);
        EXPECT_EQ(received->captured_output, c.completion.captured_output.to_string());
        EXPECT_EQ(received->details, c.completion.details);
    }
}

// A worker that dies in the middle of a write leaves a frame that is never read; a stream that is
// not frames stops the reader for good.
TEST(WorkerChannel, ACutFrameIsNeverReadAndForeignBytesBreakTheStream) {
    SentBytes pipe;
    FrameWriter writer(pipe.fd());
    writer.started(3);
    writer.barrier();
    ASSERT_TRUE(writer.flush());
    const std::string whole = pipe.drain();
    // Each proper prefix is tried, from empty to one byte short of the whole. At 12 bytes the
    // started frame is incomplete and nothing is read; from 13 on it is read, while the barrier
    // frame after it never becomes complete.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        FrameReader reader;
        reader.feed(whole.substr(0, cut));
        std::vector<FrameKind> kinds;
        while (const std::optional<Frame> frame = reader.next()) kinds.push_back(frame->kind);
        // The first frame is 5 bytes of header and 8 of payload.
        EXPECT_EQ(kinds.size(), cut >= 13 ? 1u : 0u) << "cut at " << cut;
        // A cut frame only waits for more bytes; it must not be taken for a broken stream.
        EXPECT_FALSE(reader.broken());
    }
    // Text in place of a frame header gives no frame and marks the reader as broken, unlike the
    // cut streams above.
    FrameReader reader;
    reader.feed("not frames at all, just text a test wrote");
    EXPECT_FALSE(reader.next());
    EXPECT_TRUE(reader.broken());
}

// A process that is ending sends what its loop held, and nothing after that.
TEST(WorkerChannel, AnEndingProcessSendsWhatWasHeldOnce) {
    SentBytes sent;
    FrameWriter writer(sent.fd());
    writer.started(1);
    writer.flush_for_good();
    // Written after the final flush, so it must be dropped. The flush that follows still reports
    // success, and the reader finds only index 1.
    writer.started(2);
    EXPECT_TRUE(writer.flush());
    FrameReader reader;
    reader.feed(sent.drain());
    std::vector<std::uint64_t> started;
    while (const std::optional<Frame> frame = reader.next()) started.push_back(*PayloadReader(frame->payload).u64());
    EXPECT_EQ(started, std::vector<std::uint64_t>{1});
}

TEST(WorkerChannel, PlansAndChannelNamesReadBackAsWritten) {
    // The first number is the count of tests and the second the count of threads. With 5 tests the
    // indices run from 0 to 4, so the 4 listed here is the highest one allowed.
    const WorkerPlan plan{5, 2, {4, 0, 2}, {3}};
    EXPECT_EQ(decode_worker_plan(encode_worker_plan(plan)), plan);
    const std::string encoded = encode_worker_plan(plan);
    // A plan that lacks even its last byte is refused, not read in part.
    EXPECT_FALSE(decode_worker_plan(encoded.substr(0, encoded.size() - 1)));
    // With 2 tests only the indices 0 and 1 exist, so index 2 is refused.
    EXPECT_FALSE(decode_worker_plan(encode_worker_plan(WorkerPlan{2, 1, {2}, {}})));  // no such test
    EXPECT_FALSE(decode_worker_plan(encode_worker_plan(WorkerPlan{2, 0, {}, {}})));   // no thread

    const WorkerChannel channel{3, 4, 5, 6, 4242};
    EXPECT_EQ(worker_channel_text(channel), "3,4,5,6,4242");
    EXPECT_EQ(parse_worker_channel("3,4,5,6,4242"), channel);
    // Exactly five numbers are required: refused are an empty text, four fields, six fields, a
    // field that is no number, and a trailing comma that leaves the fifth field empty.
    for (const char* text : {"", "3,4,5,6", "3,4,5,6,7,8", "3,4,x,6,7", "3,4,5,6,"}) {
        EXPECT_FALSE(parse_worker_channel(text)) << text;
    }
}

}  // namespace
}  // namespace tavu::test
