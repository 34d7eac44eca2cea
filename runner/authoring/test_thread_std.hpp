// What of a TestThread needs the standard library's thread headers: the thread itself, its id, its
// stop source and token (where the library has std::jthread's), and bodies that take the token.
// Test files reach it through <tavu/test_thread.hpp>; test_thread_std.cpp defines the thread's members
// beside it.
#pragma once

#include <thread>
#include <type_traits>
#include <utility>
#include <version>
#if defined(__cpp_lib_jthread)
#include <stop_token>
#endif

#include "authoring/test_thread.hpp"

namespace tavu::test {

namespace detail {
struct ThreadEnding;  // how the body ended, the library's own (test_thread.cpp)
}  // namespace detail

struct TestThread::State {
    std::thread thread;
#if defined(__cpp_lib_jthread)
    std::stop_source stop;
    std::stop_token token = stop.get_token();  // handed to a body that takes one
#endif
    detail::ThreadEnding* ending = nullptr;
};

namespace detail {

// The token a body that takes one gets: the thread's. Without stop tokens none takes one.
#if defined(__cpp_lib_jthread)
using StopToken = std::stop_token;
template <class F, class... Args>
inline constexpr bool takes_stop_token = std::is_invocable_v<std::decay_t<F>, std::stop_token, std::decay_t<Args>...>;
#else
struct StopToken {};
template <class F, class... Args>
inline constexpr bool takes_stop_token = false;
#endif

template <class... Dependent>
struct ThreadStd<TestThread, Dependent...> {
    static std::thread::id id(const TestThread& thread) {
        return thread.state_ != nullptr ? thread.state_->thread.get_id() : std::thread::id();
    }
#if defined(__cpp_lib_jthread)
    static std::stop_source stop_source(TestThread& thread) {
        return thread.state_ != nullptr ? thread.state_->stop : std::stop_source(std::nostopstate);
    }
    static std::stop_token stop_token(const TestThread& thread) {
        return thread.state_ != nullptr ? thread.state_->token : std::stop_token();
    }
    static bool request_stop(TestThread& thread) {
        return thread.state_ != nullptr && thread.state_->stop.request_stop();
    }
#endif

    template <class F, class... Args>
    static void start(TestThread& thread, F&& f, Args&&... args) {
        if constexpr (takes_stop_token<F, Args...>) {
            auto* call = new auto(
                [function = std::forward<F>(f), ... arguments = std::forward<Args>(args)](const void* token) mutable {
                    call_thread_function(std::move(function), *static_cast<const StopToken*>(token),
                                         std::move(arguments)...);
                });
            using Call = std::remove_pointer_t<decltype(call)>;
            thread.launch({call, [](void* body, const void* token) { (*static_cast<Call*>(body))(token); },
                           [](void* body) { delete static_cast<Call*>(body); }});
        } else {
            thread.launch(thread_body(std::forward<F>(f), std::forward<Args>(args)...));
        }
    }
};

}  // namespace detail
}  // namespace tavu::test
