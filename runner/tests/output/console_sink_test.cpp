// The console sink: the first failure ends all writing and stays the answer; an event's pieces reach
// the destination together; colours only from the sequences it carries; the standard output keeps
// buffered bytes ahead of a whole piece.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "output/console_sink.hpp"
#include "output/runner_streams.hpp"
#include "runner/tests/support/output_patterns.hpp"

namespace tavu::test {
namespace {

// Records every call a destination gets; the call numbered `fail_at` fails with a broken pipe and
// any later one with a full disk, so a second error would show.
class ScriptedSink final : public ConsoleSink {
public:
    ScriptedSink(std::vector<std::string>& calls, std::size_t fail_at) : calls_(calls), fail_at_(fail_at) {}

protected:
    IoStatus put(std::string_view bytes) override { return record("put " + std::string(bytes)); }
    IoStatus put_whole(std::string_view bytes) override { return record("put_whole " + std::string(bytes)); }
    IoStatus push() override { return record("push"); }

private:
    IoStatus record(std::string call) {
        calls_.push_back(std::move(call));
        if (calls_.size() - 1 == fail_at_) return io_failure(IoError::from_errno(EPIPE));
        if (calls_.size() - 1 > fail_at_) return io_failure(IoError::from_errno(ENOSPC));
        return {};
    }

    std::vector<std::string>& calls_;
    std::size_t fail_at_;
};

TEST(ConsoleSink, TheFirstFailureEndsWritingAndStaysTheAnswer) {
    const std::vector<std::string> all_calls = {"put a", "put_whole b", "push", "put c", "push"};
    for (std::size_t fail_at = 0; fail_at < all_calls.size(); ++fail_at) {
        SCOPED_TRACE(all_calls[fail_at]);
        std::vector<std::string> calls;
        ScriptedSink sink(calls, fail_at);
        sink.write("a");
        sink.write("");  // nothing to send: no call
        sink.write_whole("b");
        const IoStatus first_flush = sink.flush();
        sink.write("c");
        const IoStatus last_flush = sink.flush();

        EXPECT_EQ(calls, std::vector<std::string>(all_calls.begin(), all_calls.begin() + fail_at + 1));
        EXPECT_EQ(first_flush.has_value(), fail_at > 2);
        ASSERT_FALSE(last_flush);
        EXPECT_EQ(last_flush.error().kind(), IoErrorKind::BrokenPipe);
        ASSERT_FALSE(sink.status());
        EXPECT_EQ(sink.status().error().kind(), IoErrorKind::BrokenPipe);
    }
}

// An event's small pieces reach the destination in one call, so no other printer lands inside it;
// a held sink hands them on at every flush too, since a crash report flushes only the destination.
TEST(ConsoleSink, SmallPiecesReachTheDestinationTogetherAtEachFlush) {
    const std::string large(8 * 1024, 'x');
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "not held");
        std::vector<std::string> calls;
        ScriptedSink sink(calls, SIZE_MAX);
        if (held) sink.hold_flushes();
        sink.write("test a ... ");
        sink.write("ok");
        sink.write("\n");
        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(sink.flush());
        sink.write("b");
        sink.write(large);  // too large to gather: goes by itself, after what was gathered
        EXPECT_TRUE(sink.flush());

        std::vector<std::string> expected = {"put test a ... ok\n", "push", "put b", "put " + large, "push"};
        if (held) std::erase(expected, "push");
        EXPECT_EQ(calls, expected);
    }
}

TEST(ConsoleSink, ColoursComeOnlyFromTheSequencesItCarries) {
    TerminalColors colors;
    colors.foreground[1] = "<red>";
    colors.foreground[15] = "<white>";
    colors.reset = "<reset>";
    const auto paint = [](std::optional<TerminalColors> carried) {
        std::string bytes;
        MemorySink sink(bytes, std::nullopt, std::move(carried));
        for (const int color : {1, 2, 15, 16, -1}) {
            sink.set_foreground(color);
            sink.write(std::to_string(color));
            sink.reset();
        }
        EXPECT_TRUE(sink.flush());
        return bytes;
    };
    EXPECT_EQ(paint(colors), "<red>1<reset>2<reset><white>15<reset>16<reset>-1<reset>");
    EXPECT_EQ(paint(std::nullopt), "121516-1");
}

TEST(MemorySink, FailsOnceFullAndTracksWhatIsUnflushed) {
    std::string bytes = "x";
    MemorySink sink(bytes, 5);
    sink.write("ab");
    EXPECT_TRUE(sink.unflushed());
    EXPECT_TRUE(sink.flush());
    EXPECT_FALSE(sink.unflushed());
    sink.write_whole("cd");  // a whole piece leaves nothing behind
    EXPECT_FALSE(sink.unflushed());
    EXPECT_EQ(bytes, "xabcd");
    sink.write("ef");
    EXPECT_EQ(bytes, "xabcd");
    ASSERT_FALSE(sink.flush());
    EXPECT_EQ(sink.status().error().kind(), IoErrorKind::BrokenPipe);
}

// A held sink sends only when told to (by the run loop), or when what it holds would
// pass its limit; a large whole piece goes at once, after what was held.
TEST(MemorySink, HeldFlushesWaitForSendHeld) {
    std::string bytes;
    MemorySink sink(bytes);
    sink.hold_flushes();
    sink.write("test a ... ok\n");
    sink.write_whole("{\"a line\": 1}\n");
    EXPECT_TRUE(sink.flush());
    EXPECT_TRUE(sink.unflushed());
    EXPECT_TRUE(sink.send_held());
    EXPECT_FALSE(sink.unflushed());

    const std::string large(64 * 1024, 'x');
    sink.write("held\n");
    sink.write(large);  // sends what was held, then holds the large piece
    EXPECT_TRUE(sink.unflushed());
    sink.write_whole(large);
    EXPECT_FALSE(sink.unflushed());
    EXPECT_EQ(bytes, "test a ... ok\n{\"a line\": 1}\nheld\n" + large + large);
}

// Standard output redirected to a pipe for the length of one test.
class StdoutIntoPipe {
public:
    StdoutIntoPipe() {
        // Both streams: once an earlier test installed the dispatch, `stdout` passes through to the real one.
        std::fflush(stdout);
        std::fflush(real_stdout());
        saved_ = ::dup(STDOUT_FILENO);
        ok_ = saved_ >= 0 && ::pipe(pipe_) == 0 && ::dup2(pipe_[1], STDOUT_FILENO) == STDOUT_FILENO;
    }
    ~StdoutIntoPipe() { restore(); }
    bool ok() const { return ok_; }
    // Puts standard output back and gives what reached the pipe.
    std::string restore() {
        std::string bytes;
        if (saved_ < 0) return bytes;
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        saved_ = -1;
        ::close(pipe_[1]);
        char buffer[256];
        for (ssize_t n; (n = ::read(pipe_[0], buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(n));
        ::close(pipe_[0]);
        return bytes;
    }

private:
    int saved_ = -1;
    int pipe_[2] = {-1, -1};
    bool ok_ = false;
};

TEST(StandardOutputSink, BufferedBytesGoOutAheadOfAWholePiece) {
    StdoutIntoPipe redirected;
    ASSERT_TRUE(redirected.ok());
    auto sink = standard_output_sink();
    sink->write("buffered ");
    sink->write_whole("whole line\n");
    sink->write("after");
    EXPECT_TRUE(sink->flush());
    EXPECT_EQ(redirected.restore(), "buffered whole line\nafter");
}

TEST(StandardOutputSink, KeepsItsFirstErrorOnAFullDevice) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto scenario = [] {
        const int full = ::open("/dev/full", O_WRONLY);
        if (full < 0 || ::dup2(full, STDOUT_FILENO) != STDOUT_FILENO) std::_Exit(2);
        auto buffered = standard_output_sink();
        buffered->write("x");
        const IoStatus flushed = buffered->flush();
        buffered->write_whole("never tried");
        auto whole = standard_output_sink();
        whole->write_whole("y");
        std::fprintf(stderr, "%s\n%s\n%s\n", flushed ? "ok" : io_error_text(flushed.error()).c_str(),
                     io_error_text(buffered->status().error()).c_str(),
                     whole->status() ? "ok" : io_error_text(whole->status().error()).c_str());
        std::_Exit(0);
    };
    const std::string full = "Os { code: 28, kind: StorageFull, message: \"No space left on device\" }\n";
    EXPECT_EXIT(scenario(), ::testing::ExitedWithCode(0), testing::whole_output_pattern(full + full + full));
}

}  // namespace
}  // namespace tavu::test
