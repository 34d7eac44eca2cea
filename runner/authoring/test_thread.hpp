// A thread for test code, used like std::jthread. Whatever ends its body early (a panic, a failed
// assertion, an exception) is caught on it, its report landing in the test's output as usual, and
// comes back to the test: join() panics with it, and a thread that is destroyed without join()
// counts it as a failed check of the test. The thread belongs to the test that started it, so its
// output and its checks count there too. (A std::thread whose body lets an exception escape ends
// the whole process.)
//
//   tavu::test::TestThread worker([&] { TAVU_ASSERT_EQ(compute(), 42); });
//   worker.join();  // panics here if the assertion failed on the worker
//
// Where the standard library has stop tokens, the thread has one as std::jthread has, and its
// destructor asks it to stop before waiting.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <version>
#if defined(__cpp_lib_jthread)
#include <stop_token>
#endif

#include "capture/test_context.hpp"
#include "failure/panic.hpp"

namespace tavu::test {

class TestThread {
public:
    TestThread() noexcept = default;

    // Runs f(args...) on a new thread, or f(stop_token, args...) when f takes the thread's stop token.
    template <class F, class... Args>
    requires(!std::same_as<std::remove_cvref_t<F>, TestThread>) explicit TestThread(F&& f, Args&&... args);

    TestThread(TestThread&&) noexcept = default;
    // Like the destructor for the thread held so far, then takes `other`'s.
    TestThread& operator=(TestThread&& other) noexcept;
    // Asks the thread to stop and waits for it; a body that ended early counts as a failed check.
    ~TestThread();
    TestThread(const TestThread&) = delete;
    TestThread& operator=(const TestThread&) = delete;

    bool joinable() const noexcept { return thread_.joinable(); }
    // Waits for the thread; if its body ended early, panics here with its message.
    void join(std::source_location location = std::source_location::current());

    std::thread::id get_id() const noexcept { return thread_.get_id(); }
#if defined(__cpp_lib_jthread)
    std::stop_source get_stop_source() noexcept { return stop_; }
    std::stop_token get_stop_token() const noexcept { return stop_.get_token(); }
    bool request_stop() noexcept { return stop_.request_stop(); }
#endif

    // How the body ended, written by the thread before it ends and read after it was joined.
    struct Ending {
        TestContextHandle test;  // of the test that started the thread
        std::optional<PanicPayload> payload;
        EscapeDetails details;
    };

private:
    static std::shared_ptr<Ending> new_ending();
    // On the new thread: joins the starting test, and tells where escaped exceptions are reported.
    static SourceLocation enter(const Ending& ending);
    // After joining: the failure to hand on, if the body ended early.
    static std::optional<std::string> failure_of(const Ending& ending);
    void finish() noexcept;

    std::shared_ptr<Ending> ending_;
#if defined(__cpp_lib_jthread)
    std::stop_source stop_{std::nostopstate};
#endif
    std::thread thread_;
};

template <class F, class... Args>
requires(!std::same_as<std::remove_cvref_t<F>, TestThread>) TestThread::TestThread(F&& f, Args&&... args)
    : ending_(new_ending()) {
    auto run = [ending = ending_](auto&& body) {
        const SourceLocation boundary = enter(*ending);
        ending->payload = call_at_boundary(body, boundary, &ending->details);
    };
#if defined(__cpp_lib_jthread)
    stop_ = std::stop_source();
    if constexpr (std::is_invocable_v<std::decay_t<F>, std::stop_token, std::decay_t<Args>...>) {
        thread_ = std::thread([run, token = stop_.get_token(), body = std::forward<F>(f),
                               ... arguments = std::forward<Args>(args)]() mutable {
            run([&] { std::invoke(std::move(body), std::move(token), std::move(arguments)...); });
        });
    } else
#endif
    {
        thread_ = std::thread([run, body = std::forward<F>(f), ... arguments = std::forward<Args>(args)]() mutable {
            run([&] { std::invoke(std::move(body), std::move(arguments)...); });
        });
    }
}

}  // namespace tavu::test
