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
// destructor asks it to stop before waiting. What needs the standard library's thread types (the
// thread's id, its stop source and token, a body that takes the token) comes with
// <tavu/test_thread.hpp>, so that a file that only starts and joins threads pays for none of them.
#pragma once

#include <source_location>
#include <type_traits>

namespace tavu::test {

class TestThread;

namespace detail {

// A thread's body: the callable with its arguments, owned by the thread from its start. `run` gets
// the thread's stop token (a std::stop_token, null where the library has none).
struct ThreadBody {
    void* body;
    void (*run)(void* body, const void* stop_token);
    void (*destroy)(void* body);
};

// f(args...), also for a pointer to member with its object (or a pointer to it) first.
template <class F, class... Args>
void call_thread_function(F&& f, Args&&... args) {
    if constexpr (std::is_member_pointer_v<std::remove_cvref_t<F>>) {
        [](auto member, auto&& object, auto&&... rest) {
            using Object = std::remove_cvref_t<decltype(object)>;
            if constexpr (std::is_pointer_v<Object>) {
                if constexpr (std::is_member_function_pointer_v<decltype(member)>) {
                    ((*object).*member)(static_cast<decltype(rest)&&>(rest)...);
                } else {
                    (void)((*object).*member);
                }
            } else if constexpr (std::is_member_function_pointer_v<decltype(member)>) {
                (static_cast<decltype(object)&&>(object).*member)(static_cast<decltype(rest)&&>(rest)...);
            } else {
                (void)(object.*member);
            }
        }(f, static_cast<Args&&>(args)...);
    } else {
        static_cast<F&&>(f)(static_cast<Args&&>(args)...);
    }
}

// The body f(args...), with decayed copies of f and the arguments.
template <class F, class... Args>
ThreadBody thread_body(F&& f, Args&&... args) {
    auto* call = new auto([function = static_cast<F&&>(f), ... arguments = static_cast<Args&&>(args)]() mutable {
        call_thread_function(static_cast<decltype(function)&&>(function),
                             static_cast<decltype(arguments)&&>(arguments)...);
    });
    using Call = std::remove_pointer_t<decltype(call)>;
    return {call, [](void* body, const void*) { (*static_cast<Call*>(body))(); },
            [](void* body) { delete static_cast<Call*>(body); }};
}

// Converts to anything: whether a body could take a stop token before its arguments.
struct AnyArgument {
    template <class T>
    operator T() const;
};
template <class F, class... Args>
inline constexpr bool may_take_stop_token = std::is_invocable_v<F, AnyArgument, Args...>;

// The parts of a thread that need the standard library's thread headers; <tavu/test_thread.hpp>
// defines them.
template <class Thread, class... Dependent>
struct ThreadStd {
    static_assert(sizeof(Thread) == 0,
                  "a TestThread's id, stop source and stop token, and bodies that take the stop token, need "
                  "#include <tavu/test_thread.hpp>");
};

}  // namespace detail

class TestThread {
public:
    TestThread() noexcept = default;

    // Runs f(args...) on a new thread, or f(stop_token, args...) when f takes the thread's stop token.
    template <class F, class... Args>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TestThread>) explicit TestThread(F&& f, Args&&... args) {
        if constexpr (detail::may_take_stop_token<std::decay_t<F>, std::decay_t<Args>...>) {
            detail::ThreadStd<TestThread, F>::start(*this, static_cast<F&&>(f), static_cast<Args&&>(args)...);
        } else {
            launch(detail::thread_body(static_cast<F&&>(f), static_cast<Args&&>(args)...));
        }
    }

    TestThread(TestThread&& other) noexcept : state_(other.state_) { other.state_ = nullptr; }
    // Like the destructor for the thread held so far, then takes `other`'s.
    TestThread& operator=(TestThread&& other) noexcept;
    // Asks the thread to stop and waits for it; a body that ended early counts as a failed check.
    ~TestThread();
    TestThread(const TestThread&) = delete;
    TestThread& operator=(const TestThread&) = delete;

    bool joinable() const noexcept;
    // Waits for the thread; if its body ended early, panics here with its message.
    void join(std::source_location location = std::source_location::current());

    // With <tavu/test_thread.hpp>, as std::jthread's (the stop token's where the library has one).
    template <class Std = detail::ThreadStd<TestThread>>
    auto get_id() const noexcept {
        return Std::id(*this);
    }
    template <class Std = detail::ThreadStd<TestThread>>
    auto get_stop_source() noexcept {
        return Std::stop_source(*this);
    }
    template <class Std = detail::ThreadStd<TestThread>>
    auto get_stop_token() const noexcept {
        return Std::stop_token(*this);
    }
    template <class Std = detail::ThreadStd<TestThread>>
    bool request_stop() noexcept {
        return Std::request_stop(*this);
    }

    // The running thread, its stop source and how its body ended (test_thread_std.hpp).
    struct State;

private:
    template <class Thread, class... Dependent>
    friend struct detail::ThreadStd;

    // Starts the body on a new thread, which joins the starting test.
    void launch(detail::ThreadBody body);
    void finish() noexcept;

    State* state_ = nullptr;
};

}  // namespace tavu::test
