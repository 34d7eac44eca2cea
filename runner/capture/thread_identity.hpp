// Who the calling thread is, as panic reports and abort texts name it.
#pragma once

#include <string>
#include <string_view>

namespace tavu::test {

// The name the runner gave the calling thread (full test name; the kernel keeps only 15 bytes).
// Empty when it has none.
std::string_view current_thread_name();
void set_current_thread_name(std::string name);

namespace detail {

// Names the calling thread with bytes the caller keeps for as long as the thread may run (or until
// it names the thread again): no allocation, and no exit handler for the thread.
void lend_current_thread_name(std::string_view name) noexcept;

// The kernel thread id.
long current_tid() noexcept;

// The runner-given name; else "main" on the process's main thread; else `fallback`.
// Safe in a signal handler: reads only plain thread-local data.
std::string_view thread_display_name(std::string_view fallback) noexcept;

}  // namespace detail
}  // namespace tavu::test
