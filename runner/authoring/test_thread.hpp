// A thread for test code, used like std::jthread. Whatever ends its body early (a panic, a failed
// assertion, an exception) is caught on it, its report landing in the test's output as usual, and
// comes back to the test: join() panics with it, and a thread that is destroyed without join()
// counts it as a failed check of the test. The thread belongs to the test that started it, so its
// output and its checks count there too. (A std::thread whose body lets an exception escape ends
// the whole process.)
//
//   tavu::test::TestThread worker([&] { TAVU_ASSERT_EQ(compute(), 42); });
//   worker.join();  // panics here if the assertion failed on the worker
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "tavu/process/panic.hpp"
#include "tavu/process/test_context.hpp"

namespace tavu::test {

class TestThread {
public:
    TestThread() noexcept = default;

    // Runs f(args...) on a new thread, or f(stop_token, args...) when f takes the thread's stop token.
    template <class F, class... Args>
        requires(!std::same_as<std::remove_cvref_t<F>, TestThread>)
    explicit TestThread(F&& f, Args&&... args);

    TestThread(TestThread&&) noexcept = default;
    // Like the destructor for the thread held so far, then takes `other`'s.
    TestThread& operator=(TestThread&& other) noexcept;
    // Asks the thread to stop and waits for it; a body that ended early counts as a failed check.
    ~TestThread();

    bool joinable() const noexcept { return thread_.joinable(); }
    // Waits for the thread; if its body ended early, panics here with its message.
    void join(std::source_location location = std::source_location::current());

    std::thread::id get_id() const noexcept { return thread_.get_id(); }
    std::stop_source get_stop_source() noexcept { return thread_.get_stop_source(); }
    std::stop_token get_stop_token() const noexcept { return thread_.get_stop_token(); }
    bool request_stop() noexcept { return thread_.request_stop(); }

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
    std::jthread thread_;
};

template <class F, class... Args>
    requires(!std::same_as<std::remove_cvref_t<F>, TestThread>)
TestThread::TestThread(F&& f, Args&&... args) : ending_(new_ending()) {
    thread_ = std::jthread([ending = ending_, body = std::forward<F>(f),
                            ... arguments = std::forward<Args>(args)](std::stop_token token) mutable {
        const SourceLocation boundary = enter(*ending);
        ending->payload = call_at_boundary(
            [&] {
                if constexpr (std::is_invocable_v<std::decay_t<F>, std::stop_token, std::decay_t<Args>...>) {
                    std::invoke(std::move(body), std::move(token), std::move(arguments)...);
                } else {
                    std::invoke(std::move(body), std::move(arguments)...);
                }
            },
            boundary, &ending->details);
    });
}

}  // namespace tavu::test
