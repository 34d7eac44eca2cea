// Who the calling thread is, as panic reports and abort texts name it.
#pragma once

#include <string>
#include <string_view>

namespace tavu::test {

// The name the runner gave the calling thread (full test name; the kernel keeps only 15 bytes).
// Empty when it has none.
const std::string& current_thread_name();
void set_current_thread_name(std::string name);

namespace detail {

// The kernel thread id.
long current_tid() noexcept;

// The runner-given name; else "main" on the process's main thread; else `fallback`.
// Safe in a signal handler: reads only plain thread-local data.
std::string_view thread_display_name(std::string_view fallback) noexcept;

}  // namespace detail
}  // namespace tavu::test
