#include "capture/thread_identity.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace tavu::test {
namespace {

// Where the name is: plain data, readable from a signal handler.
thread_local const char* tls_thread_name_data = nullptr;
thread_local std::size_t tls_thread_name_size = 0;
// The name's bytes when the thread owns them; a test's worker lends its name instead.
thread_local std::string tls_owned_thread_name;

// The kernel keeps 15 bytes of a thread's name plus the terminator.
constexpr std::size_t KERNEL_THREAD_NAME_BYTES = 15;

}  // namespace

std::string_view current_thread_name() { return {tls_thread_name_data, tls_thread_name_size}; }

void set_current_thread_name(std::string name) {
    tls_thread_name_data = nullptr;
    tls_owned_thread_name = std::move(name);
    detail::lend_current_thread_name(tls_owned_thread_name);
}

namespace detail {

void lend_current_thread_name(std::string_view name) noexcept {
    tls_thread_name_data = nullptr;
    tls_thread_name_size = name.size();
    tls_thread_name_data = name.data();
    // Debuggers and process listings show the kernel's copy.
    char kernel_name[KERNEL_THREAD_NAME_BYTES + 1] = {};
    name.copy(kernel_name, KERNEL_THREAD_NAME_BYTES);
    pthread_setname_np(pthread_self(), kernel_name);
}

long current_tid() noexcept { return static_cast<long>(::syscall(SYS_gettid)); }

std::string_view thread_display_name(std::string_view fallback) noexcept {
    if (tls_thread_name_data != nullptr && tls_thread_name_size > 0) {
        return {tls_thread_name_data, tls_thread_name_size};
    }
    if (current_tid() == static_cast<long>(::getpid())) return "main";
    return fallback;
}

}  // namespace detail
}  // namespace tavu::test
