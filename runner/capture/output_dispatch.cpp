// Routes C stdio and the standard iostreams through the per-thread capture target: a thread with a
// target appends to it, any other thread prints to the process's real streams as before.
#include "capture/output_dispatch.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <streambuf>

#include "capture/capture.hpp"
#include "capture/interposition.hpp"
#include "capture/test_context.hpp"
#include "output/runner_streams.hpp"

namespace tavu::test {
namespace {

std::atomic<FILE*> dispatching_stdout{nullptr};
std::atomic<FILE*> dispatching_stderr{nullptr};

// Bytes for `real` go to the calling thread's capture target when it has one.
std::streamsize dispatch(FILE* real, const char* data, std::size_t size) {
    if (CaptureBuffer* buffer = detail::current_capture_buffer()) {
        buffer->append({data, size});
        return static_cast<std::streamsize>(size);
    }
    return static_cast<std::streamsize>(std::fwrite(data, 1, size, real));
}

// Write function of the dispatching stdio streams. The streams are unbuffered, so every call carries
// bytes of one thread only, the thread that decides where they go.
ssize_t dispatch_stdio_write(void* cookie, const char* data, std::size_t size) {
    const std::streamsize written = dispatch(static_cast<FILE*>(cookie), data, size);
    if (written == 0 && size > 0) return -1;
    return written;
}

FILE* open_dispatching_stream(FILE* real) {
    cookie_io_functions_t functions{};
    functions.write = &dispatch_stdio_write;
    FILE* stream = fopencookie(real, "w", functions);
    if (stream != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

// The stream buffer of std::cout, std::cerr and std::clog. Keeps no bytes of its own, so threads
// sharing it never mix their output.
class DispatchingStreambuf final : public std::streambuf {
public:
    explicit DispatchingStreambuf(FILE* real) : real_(real) {}

protected:
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        const char byte = traits_type::to_char_type(ch);
        return dispatch(real_, &byte, 1) == 1 ? ch : traits_type::eof();
    }

    std::streamsize xsputn(const char* data, std::streamsize size) override {
        if (size <= 0) return 0;
        return dispatch(real_, data, static_cast<std::size_t>(size));
    }

    int sync() override {
        if (detail::current_capture_buffer() != nullptr) return 0;
        return std::fflush(real_) == 0 ? 0 : -1;
    }

private:
    FILE* real_;
};

}  // namespace

void install_output_dispatch() {
    static std::once_flag once;
    std::call_once(once, [] {
        FILE* const out = stdout;
        FILE* const err = stderr;
        FILE* const dispatching_out = open_dispatching_stream(out);
        FILE* const dispatching_err = open_dispatching_stream(err);
        if (dispatching_out == nullptr || dispatching_err == nullptr) {
            if (dispatching_out != nullptr) std::fclose(dispatching_out);
            if (dispatching_err != nullptr) std::fclose(dispatching_err);
            return;  // no capture of C stdio rather than no output at all
        }
        std::cout.flush();
        std::clog.flush();
        // Never destroyed: the standard streams flush through them until the very end of the process.
        auto* const out_buffer = new DispatchingStreambuf(out);
        auto* const err_buffer = new DispatchingStreambuf(err);
        std::cout.rdbuf(out_buffer);
        std::cerr.rdbuf(err_buffer);
        std::clog.rdbuf(err_buffer);

        detail::remember_real_streams(out, err);
        dispatching_stdout.store(dispatching_out);
        dispatching_stderr.store(dispatching_err);
        stdout = dispatching_out;
        stderr = dispatching_err;
    });
}

namespace detail {

void lock_standard_streams_for_good() noexcept {
    // Dispatching streams first: their writers go on to take the real streams' locks.
    for (FILE* stream :
         {dispatching_stdout.load(), dispatching_stderr.load(), real_stdout(), real_stderr(), report_stdout()}) {
        if (stream != nullptr) flockfile(stream);
    }
}

}  // namespace detail
}  // namespace tavu::test

// The dispatching streams are shared by every thread and outlive every test: a test that closes
// what it sees as `stdout` or `stderr` gets them flushed instead of freed under the next test's
// printf. Every other stream closes as usual, through the next definition (the C library's or a
// sanitizer's).
extern "C" int fclose(FILE* stream) {
    using namespace tavu::test;
    using FcloseFn = int (*)(FILE*);
    static const auto next = reinterpret_cast<FcloseFn>(detail::next_definition("fclose", "__interceptor_fclose"));
    if (stream != nullptr && (stream == dispatching_stdout.load() || stream == dispatching_stderr.load())) {
        return std::fflush(stream) == 0 ? 0 : EOF;
    }
    if (next == nullptr) {
        errno = ENOSYS;
        return EOF;
    }
    return next(stream);
}
