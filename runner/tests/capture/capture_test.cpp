// Per-thread output capture: what lands in a test's buffer, what still reaches the real streams.
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture.hpp"
#include "capture/output_dispatch.hpp"
#include "capture/thread_hooks.hpp"
#include "capture/thread_identity.hpp"
#include "output/runner_streams.hpp"

namespace tavu::test {
namespace {

#if defined(__cpp_lib_jthread)
// Mirrors the #if around the std::jthread block in the write-order test, so the expected text
// gains or drops that line together with the code that prints it.
constexpr bool JTHREAD_AVAILABLE = true;
#else
constexpr bool JTHREAD_AVAILABLE = false;
#endif

// The process's descriptors 1 and 2 pointed at files for a while.
class RedirectedDescriptors {
public:
    // out_ is declared before err_, so descriptor 1 is redirected first. Each redirect() flushes
    // before it switches its descriptor.
    RedirectedDescriptors() : out_(redirect(STDOUT_FILENO)), err_(redirect(STDERR_FILENO)) {}
    // Covers a scope left without finish(), for example by an exception. After finish() the
    // restored_ flag makes this call do nothing.
    ~RedirectedDescriptors() { restore(); }

    // Restores the descriptors and gives what was written to 1 and to 2 meanwhile.
    std::pair<std::string, std::string> finish() {
        // Restoring comes before reading because restore() also flushes: text still held in a
        // stream's buffer has to reach the temporary files before contents() reads them.
        restore();
        // contents() closes the file it reads, so finish() may be called once per object.
        return {contents(out_), contents(err_)};
    }

private:
    struct Redirection {
        int descriptor;
        // A duplicate of the descriptor as it was before the switch. restore() copies it back and
        // then closes it.
        int saved;
        std::FILE* file;
    };

    static Redirection redirect(int descriptor) {
        // Text buffered before the switch belongs to the old destination. Without this flush it
        // would come out later, into the temporary file, and show up in the test's result.
        flush_everything();
        std::FILE* file = std::tmpfile();
        const int saved = ::dup(descriptor);
        ::dup2(::fileno(file), descriptor);
        return {descriptor, saved, file};
    }

    static void flush_everything() {
        std::cout.flush();
        std::fflush(real_stdout());
        std::fflush(real_stderr());
    }

    void restore() {
        // Both finish() and the destructor come here. A second pass would copy from saved
        // descriptors that are already closed, and whose numbers may have been given to something
        // else.
        if (restored_) return;
        restored_ = true;
        // The mirror of the flush in redirect(): what was printed during the redirection must go
        // to the files while 1 and 2 still point at them.
        flush_everything();
        for (const Redirection& r : {out_, err_}) {
            ::dup2(r.saved, r.descriptor);
            ::close(r.saved);
        }
    }

    static std::string contents(const Redirection& r) {
        std::string text;
        // dup2 makes the descriptor share the file's offset, so after the writes it stands at the
        // end of the text. Without the rewind the loop below would read nothing.
        std::rewind(r.file);
        char chunk[4096];
        // Appending by count keeps NUL bytes. The loop ends when fread gives 0, at the end of the
        // file or on a read error.
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, r.file)) > 0;) text.append(chunk, n);
        std::fclose(r.file);
        return text;
    }

    Redirection out_;
    Redirection err_;
    bool restored_ = false;
};

// The result of one scenario: what went into the capture buffer, and what arrived at descriptors 1
// and 2 instead.
struct CaptureRun {
    std::string captured;
    std::string real_out;
    std::string real_err;
};

// Runs `scenario` on a thread of its own, capturing its output unless `captured` is false.
CaptureRun run_on_worker(const std::function<void()>& scenario, bool captured = true) {
    // Shared, because the worker gives it away as its capture target while this function still has
    // to read it after the join.
    auto buffer = std::make_shared<CaptureBuffer>();
    // Must stand before the worker starts, or the scenario's first writes could reach the
    // process's own output.
    RedirectedDescriptors descriptors;
    std::thread worker([&] {
        if (captured) set_capture_target(buffer);
        scenario();
        take_capture_target();
    });
    // The lambda refers to this function's locals, and the buffer and the files are complete only
    // when the worker has ended, so the join comes before finish() and take().
    worker.join();
    auto [out, err] = descriptors.finish();
    return {buffer->take().to_string(), std::move(out), std::move(err)};
}

std::string format_line(int test, int line) {
    return "test " + std::to_string(test) + " line " + std::to_string(line) + "\n";
}

void* print_from_raw_thread(void*) {
    std::printf("raw pthread\n");
    return nullptr;
}

// The output dispatch is installed once for the suite, the thread hooks anew for each test. A test
// may therefore remove the hooks in its body, as ThreadsCreatedWithoutTheHooksDoNotInherit does,
// without changing the next one; TearDown then removes them a second time.
class Capture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { install_output_dispatch(); }
    void SetUp() override { install_capture_hooks(); }
    void TearDown() override { remove_capture_hooks(); }
};

// Every thread is joined before the next write, so there is a single valid order and the whole
// text can be compared. C++ streams, C calls, and threads started through std::thread and through
// pthread_create all have to land in the same buffer.
TEST_F(Capture, HoldsEverythingTheTestAndItsThreadsPrintInWriteOrder) {
    const CaptureRun run = run_on_worker([] {
        std::cout << "cout " << 1 << '\n';
        std::cerr << "cerr\n";
        std::clog << "clog" << std::endl;
        std::printf("printf %d\n", 2);
        std::puts("puts");
        std::fprintf(stderr, "fprintf stderr\n");
        // This line is put together from three calls, so nothing may be inserted between the
        // pieces.
        std::fputs("fputs ", stdout);
        std::putchar('c');
        std::putchar('\n');
        std::fwrite("fwrite\n", 1, 7, stdout);
        std::fflush(stdout);
        std::thread([] {
            std::cout << "std::thread\n";
            // A thread started by a thread: the target has to be handed on through two
            // generations.
            std::thread([] { std::fprintf(stderr, "its own thread\n"); }).join();
        }).join();
#if defined(__cpp_lib_jthread)  // not in every standard library (tavu/base/standard_library.hpp)
        std::jthread([] { std::printf("std::jthread\n"); }).join();
#endif
        pthread_t raw;
        // ASSERT_EQ returns from the lambda only, which is allowed because the lambda returns
        // void. The checks after run_on_worker still run.
        ASSERT_EQ(pthread_create(&raw, nullptr, &print_from_raw_thread, nullptr), 0);
        pthread_join(raw, nullptr);
        // There is no newline at the end, so the comparison also shows that none is added and that
        // an unfinished line is kept.
        std::cout << "last" << std::flush;
    });
    EXPECT_EQ(run.captured,
              std::string("cout 1\ncerr\nclog\nprintf 2\nputs\nfprintf stderr\nfputs c\nfwrite\nstd::thread\n"
                          "its own thread\n") +
                  (JTHREAD_AVAILABLE ? "std::jthread\n" : "") + "raw pthread\nlast");
    EXPECT_EQ(run.real_out, "");
    EXPECT_EQ(run.real_err, "");
}

TEST_F(Capture, LeavesOutChildProcessesWhichWriteToTheDescriptors) {
    const CaptureRun run = run_on_worker([] {
        std::printf("before\n");
        // The shell inherits descriptors 1 and 2, which point at the temporary files here, and
        // knows nothing of the buffer in this process. std::system waits for it, so its text is
        // complete before "after" is printed.
        EXPECT_EQ(std::system("echo from a child process; echo its error >&2"), 0);
        std::printf("after\n");
    });
    EXPECT_EQ(run.captured, "before\nafter\n");
    EXPECT_EQ(run.real_out, "from a child process\n");
    EXPECT_EQ(run.real_err, "its error\n");
}

TEST_F(Capture, ThreadsWithoutTargetPrintToTheRealStreams) {
    const CaptureRun run = run_on_worker(
        [] {
            std::printf("printf line\n");
            std::cout << "cout line" << std::endl;
            std::fprintf(stderr, "fprintf line\n");
            std::cerr << "cerr line\n";
            std::fputs("fputs line\n", stdout);
        },
        /*captured=*/false);
    EXPECT_EQ(run.captured, "");
    // The C and C++ writes are expected in call order on the one descriptor, although they come
    // through different streams.
    EXPECT_EQ(run.real_out, "printf line\ncout line\nfputs line\n");
    EXPECT_EQ(run.real_err, "fprintf line\ncerr line\n");
}

TEST_F(Capture, ThreadsCreatedWithoutTheHooksDoNotInherit) {
    const CaptureRun run = run_on_worker([] {
        // The worker already has its target by now, so its own printf is still captured. Only the
        // thread created after the removal goes without.
        remove_capture_hooks();
        std::printf("from the test\n");
        std::thread([] { std::printf("from a thread created without hooks\n"); }).join();
    });
    EXPECT_EQ(run.captured, "from the test\n");
    EXPECT_EQ(run.real_out, "from a thread created without hooks\n");
}

TEST_F(Capture, ConcurrentTestsKeepTheirOwnOutput) {
    // Four threads with 400 lines each write at the same time; a line in the wrong buffer, lost or
    // out of order breaks one of the comparisons below.
    constexpr int TESTS = 4;
    constexpr int LINES = 400;
    std::vector<std::shared_ptr<CaptureBuffer>> buffers;
    std::vector<std::thread> workers;
    RedirectedDescriptors descriptors;
    for (int test = 0; test < TESTS; ++test) {
        buffers.push_back(std::make_shared<CaptureBuffer>());
        // Both are captured by value: the loop variable changes while the thread runs, and the
        // vector may move its elements as it grows.
        workers.emplace_back([test, buffer = buffers.back()] {
            set_capture_target(buffer);
            for (int line = 0; line < LINES; ++line) {
                // Even lines go through C stdio and odd ones through std::cerr, so each buffer
                // also checks the order between the two paths.
                if (line % 2 == 0) {
                    std::printf("test %d line %d\n", test, line);
                } else {
                    std::cerr << "test " << test << " line " << line << '\n';
                }
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    const auto [out, err] = descriptors.finish();
    for (int test = 0; test < TESTS; ++test) {
        std::string expected;
        for (int line = 0; line < LINES; ++line) expected += format_line(test, line);
        EXPECT_EQ(buffers[test]->take(), expected) << "test " << test;
    }
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

TEST(CaptureBuffer, TakeMovesTheBytesOutAndLaterBytesAreDropped) {
    CaptureBuffer buffer;
    buffer.append("ab");
    // The explicit length is needed because a plain literal would end at the NUL. With "ab" before
    // it the buffer holds five bytes.
    buffer.append(std::string_view("c\0d", 3));
    EXPECT_EQ(buffer.take(), std::string("abc\0d", 5));
    // A thread the test left behind printing on: no one shows it, so nothing is kept.
    buffer.append("printed after the test ended");
    EXPECT_EQ(buffer.take(), "");
}

// The report of an ending process: the bytes once, and a thread printing on (perhaps holding a
// stdio stream's lock the ending process still flushes) is never held up by it.
TEST(CaptureBuffer, WrittenForGoodOnceWhileLaterWritersGoOn) {
    // A pipe stands in for the descriptor that the report goes to, so the test can read back
    // exactly what was written.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    CaptureBuffer buffer;
    buffer.append("so far\nno newline");
    EXPECT_TRUE(buffer.write_for_good(ends[1], true));
    std::thread([&] { buffer.append("printed during the report\n"); }).join();
    // The second call succeeds too, yet the text checked below holds the buffer's bytes once, one
    // closing newline, and nothing of the line appended between the calls.
    EXPECT_TRUE(buffer.write_for_good(ends[1], false));
    ::close(ends[1]);
    std::string written;
    char chunk[256];
    // read gives 0 only when the write end is closed, which is why it is closed before this loop;
    // otherwise the loop would wait forever.
    for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;) {
        written.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(ends[0]);
    EXPECT_EQ(written, "so far\nno newline\n");
}

TEST(ThreadName, KeepsTheWholeNameWhileTheKernelKeepsFifteenBytes) {
    // A new thread starts without a name of its own, and renaming it leaves the thread that runs
    // the tests alone.
    std::thread([] {
        EXPECT_EQ(current_thread_name(), "");
        set_current_thread_name("module::tests::a_long_test_name");
        EXPECT_EQ(current_thread_name(), "module::tests::a_long_test_name");
        // Fifteen bytes and the closing NUL. "module::tests::" is exactly the first fifteen bytes
        // of the name set above.
        char kernel_name[16] = {};
        ASSERT_EQ(pthread_getname_np(pthread_self(), kernel_name, sizeof kernel_name), 0);
        EXPECT_STREQ(kernel_name, "module::tests::");
    }).join();
}

}  // namespace
}  // namespace tavu::test
