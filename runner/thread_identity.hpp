// Who the calling thread is, as panic reports and abort texts name it.
#pragma once

#include <string_view>

namespace tavu::test::detail {

// The kernel thread id.
long current_tid() noexcept;

// The runner-given name; else "main" on the process's main thread; else `fallback`.
// Safe in a signal handler: reads only plain thread-local data.
std::string_view thread_display_name(std::string_view fallback) noexcept;

}  // namespace tavu::test::detail
